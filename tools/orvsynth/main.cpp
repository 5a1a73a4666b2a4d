// orvsynth: makes the sample data's sounds. Effects and voices become RIFF
// WAVE files, music WMA files, all in DIR/SND.
#include <cmath>
#include <cstdio>
#include <functional>
#include <future>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "music.h"
#include "plat_wma_encode.h"
#include "synth.h"

using namespace synth;

namespace {

// Rounds down to whole frames; seconds must not be negative.
size_t Frames(double seconds) { return static_cast<size_t>(seconds * kRate); }

// The buffer length is fixed before make runs, so make has to place its parts within the given
// seconds. Normalize and FadeEdges then run once over the finished mix, not once per note.
Stereo Effect(double seconds, const std::function<void(Stereo&)>& make)
{
    Stereo s(Frames(seconds));
    make(s);
    Normalize(s, 0.8);
    FadeEdges(s, 0.003);
    return s;
}

// The base patch for the note effects. Some use it as it is; others copy it and change a few
// fields, so a change here also reaches the fields those copies keep, such as detune.
FmPatch Chime()
{
    FmPatch p;
    p.ratio = 3.0;
    p.index = 1.5;
    p.indexEnd = 0.1;
    p.env = {0.002, 0.2, 0.2, 0.25};
    p.detune = 4;
    return p;
}

// The effects by number. Parts play 1 (lesson page), 2 (card moves), 3 (a
// won match), 5 (a lost match), 6 (yes) and 7 (no); the rest serve the story.
std::vector<std::pair<int, Stereo>> Effects()
{
    std::vector<std::pair<int, Stereo>> list;
    const FmPatch chime = Chime();
    // Capturing chime by reference works because Effect calls the lambda before it returns.
    list.emplace_back(1, Effect(0.45, [&](Stereo& s) {
        AddFmNote(s, 0, NoteHz(84), 0.08, 0.5, -0.2, chime, false);
        AddFmNote(s, Frames(0.07), NoteHz(91), 0.1, 0.4, 0.2, chime, false);
    }));
    list.emplace_back(2, Effect(0.22, [&](Stereo& s) {
        // Each noise effect makes its own generator, seeded with the effect's number, so adding or
        // reordering effects doesn't shift the seeds of the others.
        Lcg rng(2);
        AddNoise(s, 0, 0.12, 0.35, 0.6, 0, {0.01, 0.05, 0.4, 0.08}, rng, false);
        AddGlide(s, 0, 0.1, 900, 1500, 0.15, 0, {0.005, 0.05, 0.3, 0.05}, false);
    }));
    list.emplace_back(3, Effect(1.6, [&](Stereo& s) {
        FmPatch brass = chime;
        brass.ratio = 1.0;
        brass.index = 2.5;
        brass.indexEnd = 1.2;
        brass.env = {0.02, 0.1, 0.8, 0.4};
        // The notes start at 0, 0.12, 0.24 and 0.36 s. The last one gets 0.8 instead of 0.1 and
        // starts together with the low note 60 added after the loop.
        const int notes[] = {72, 76, 79, 84};
        for (int i = 0; i < 4; ++i)
            AddFmNote(s, Frames(0.12 * i), NoteHz(notes[i]), i == 3 ? 0.8 : 0.1, 0.4, -0.3 + 0.2 * i, brass, false);
        AddFmNote(s, Frames(0.36), NoteHz(60), 0.8, 0.3, 0, brass, false);
    }));
    list.emplace_back(4, Effect(0.5, [&](Stereo& s) {
        AddGlide(s, 0, 0.35, 300, 1200, 0.5, 0, {0.01, 0.1, 0.6, 0.1}, false);
    }));
    list.emplace_back(5, Effect(1.8, [&](Stereo& s) {
        // Only ratio, index and env change here; indexEnd and detune stay as in chime.
        FmPatch low = chime;
        low.ratio = 1.0;
        low.index = 1.0;
        low.env = {0.05, 0.3, 0.6, 0.6};
        const int notes[] = {67, 63, 60};
        // Starts fall at 0, 0.3 and 0.6 s, and the last note is the long one.
        for (int i = 0; i < 3; ++i) AddFmNote(s, Frames(0.3 * i), NoteHz(notes[i]), i == 2 ? 0.7 : 0.25, 0.4, 0, low, false);
    }));
    // Effects 6 and 7 are a pair with the same timing: this one goes up seven note numbers, from
    // 81 to 88, and the next goes down seven, from 76 to 69.
    list.emplace_back(6, Effect(0.3, [&](Stereo& s) {
        AddFmNote(s, 0, NoteHz(81), 0.05, 0.5, 0, chime, false);
        AddFmNote(s, Frames(0.06), NoteHz(88), 0.06, 0.5, 0, chime, false);
    }));
    list.emplace_back(7, Effect(0.3, [&](Stereo& s) {
        AddFmNote(s, 0, NoteHz(76), 0.05, 0.5, 0, chime, false);
        AddFmNote(s, Frames(0.06), NoteHz(69), 0.06, 0.5, 0, chime, false);
    }));
    list.emplace_back(8, Effect(0.6, [&](Stereo& s) {
        Lcg rng(8);
        AddNoise(s, 0, 0.05, 0.9, 0.5, 0, {0.001, 0.05, 0.2, 0.4}, rng, false);
        AddGlide(s, 0, 0.3, 120, 40, 0.7, 0, {0.001, 0.1, 0.5, 0.2}, false);
    }));
    list.emplace_back(9, Effect(0.9, [&](Stereo& s) {
        // Five notes, 84 to 92 in steps of two, while the position argument moves from -0.5 to
        // 0.5.
        for (int i = 0; i < 5; ++i) AddFmNote(s, Frames(0.06 * i), NoteHz(84 + 2 * i), 0.05, 0.3, -0.5 + 0.25 * i, chime, false);
    }));
    list.emplace_back(10, Effect(0.7, [&](Stereo& s) {
        Lcg rng(10);
        AddNoise(s, 0, 0.5, 0.08, 0.8, 0, {0.15, 0.2, 0.7, 0.2}, rng, false);
    }));
    list.emplace_back(11, Effect(0.4, [&](Stereo& s) {
        Lcg rng(11);
        AddNoise(s, 0, 0.02, 0.7, 0.7, 0, {0.001, 0.02, 0.0, 0.02}, rng, false);
        AddNoise(s, Frames(0.12), 0.02, 0.7, 0.6, 0, {0.001, 0.02, 0.0, 0.02}, rng, false);
    }));
    list.emplace_back(12, Effect(1.2, [&](Stereo& s) {
        FmPatch shimmer = chime;
        shimmer.ratio = 7.0;
        shimmer.index = 0.8;
        // Eight notes fall from 96 to 75 in steps of three, 0.05 s apart, with the position
        // flipping between -0.6 and 0.6.
        for (int i = 0; i < 8; ++i) AddFmNote(s, Frames(0.05 * i), NoteHz(96 - 3 * i), 0.05, 0.2, (i % 2) ? 0.6 : -0.6, shimmer, false);
    }));
    return list;
}

// A voice is a short vocal-like gesture (no words): a formant-coloured glide
// whose contour differs per speaker and mood.
Stereo Voice(int n)
{
    // Voices n and n + 5 share a register: 1 and 6 get 170 Hz, 2 and 7 get 215 Hz, and so on up to
    // 350 Hz for 5 and 10.
    const double base = 170.0 + 45.0 * ((n - 1) % 5);  // each opponent its own register
    const bool rising = n <= 5;                     // 1..5 greetings rise, 6..10 retorts fall
    return Effect(0.9, [&](Stereo& s) {
        const Envelope env{0.03, 0.15, 0.7, 0.2};
        // Voice 1 goes from 170 to 255 Hz; voice 6 has the same base but goes from 255 down to 136
        // Hz.
        const double h0 = rising ? base : base * 1.5;
        const double h1 = rising ? base * 1.5 : base * 0.8;
        for (int harmonic = 1; harmonic <= 6; ++harmonic) {
            // Louder harmonics near 700 Hz and 1,200 Hz read as a vowel.
            const double f = base * harmonic;
            // The weight follows the fixed base, not the moving pitch. For voice 1 the fourth
            // harmonic lies at 680 Hz: 0.5 / 4 + 0.4 * 0.95 + 0 = 0.505, slightly above the 0.5 of
            // the first harmonic. The max calls keep a harmonic more than 400 Hz from a peak from
            // being weakened by it.
            const double g = 0.5 / harmonic + 0.4 * std::max(0.0, 1.0 - std::fabs(f - 700) / 400) +
                             0.25 * std::max(0.0, 1.0 - std::fabs(f - 1200) / 400);
            AddGlide(s, 0, 0.25, h0 * harmonic, h1 * harmonic, g, 0, env, false);
            // The second glide swaps the end points, so the pitch returns to where it began, at
            // 0.8 of the level. It starts at 0.32 s, after the 0.25 s given to the first.
            AddGlide(s, Frames(0.32), 0.3, h1 * harmonic, h0 * harmonic, g * 0.8, 0, env, false);
        }
    });
}

// The number of each track becomes the NN of its msc_NN.wma, so it has to be unique or a later
// track overwrites an earlier one. The staff roll lists sixteen steps in its braces where the
// other tracks list eight.
std::vector<TrackSpec> Tracks()
{
    return {
        {51, 96, 62, false, {0, 4, 5, 3, 0, 4, 3, 4}, 0, 1, 51},   // title
        {52, 112, 67, false, {0, 3, 4, 0, 5, 3, 1, 4}, 3, 1, 52},  // character select
        {53, 132, 57, true, {0, 5, 2, 6, 0, 5, 3, 4}, 2, 2, 53},   // match
        {54, 100, 65, false, {0, 5, 3, 4, 0, 5, 1, 4}, 1, 1, 54},  // deck choice
        {55, 80, 60, false, {0, 4, 5, 2, 3, 0, 3, 4, 0, 5, 3, 4, 1, 4, 0, 0}, 0, 0, 55},  // staff roll, played once
        {1, 120, 64, true, {0, 3, 4, 0, 5, 3, 4, 4}, 3, 2, 1},     // one per opponent
        {2, 104, 69, false, {0, 4, 5, 3, 1, 4, 0, 4}, 1, 1, 2},
        {3, 140, 59, true, {0, 6, 5, 6, 0, 3, 4, 4}, 2, 2, 3},
        {4, 90, 66, true, {0, 5, 3, 4, 0, 5, 6, 4}, 0, 1, 4},
        {5, 126, 61, true, {0, 2, 5, 4, 0, 2, 3, 4}, 2, 2, 5},
    };
}

// Returns the exit status so that main can report and leave in one statement; 1 means a failed
// write, 2 wrong usage.
int Fail(const std::string& path)
{
    fprintf(stderr, "orvsynth: cannot write %s\n", path.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: orvsynth DIR\n  writes DIR/SND: effects orv_NNN.wav with their copies dse_NNN.wav,\n"
                        "  voices jin_NN.wav and looping music msc_NN.wma\n");
        return 2;
    }
    const std::string snd = std::string(argv[1]) + "/SND";
    // The parent comes first because mkdir creates only the last part of a path. The results are
    // not checked, so existing directories are accepted, and a directory that couldn't be made
    // shows up as the first failed write.
    mkdir(argv[1], 0755);
    mkdir(snd.c_str(), 0755);

    char name[64];
    // The same name buffer serves both files of an effect, so the first write and its error report
    // must finish before the second name is formed.
    for (const auto& [n, s] : Effects()) {
        snprintf(name, sizeof name, "/orv_%03d.wav", n);
        if (!WriteWave(snd + name, s)) return Fail(snd + name);
        // The copy a lost buffer is reloaded from.
        snprintf(name, sizeof name, "/dse_%03d.wav", n);
        if (!WriteWave(snd + name, s)) return Fail(snd + name);
    }
    for (int n = 1; n <= 10; ++n) {
        snprintf(name, sizeof name, "/jin_%02d.wav", n);
        if (!WriteWave(snd + name, Voice(n))) return Fail(snd + name);
    }
    // Rendering the tracks dominates the run, so they render side by side.
    const std::vector<TrackSpec> tracks = Tracks();
    std::vector<std::future<Stereo>> rendered;
    // Each task gets its own copy of the spec and starts at once, so all tracks may be in memory
    // together.
    for (const TrackSpec& t : tracks) rendered.push_back(std::async(std::launch::async, RenderTrack, t));
    for (size_t i = 0; i < tracks.size(); ++i) {
        snprintf(name, sizeof name, "/msc_%02d.wma", tracks[i].number);
        // Waits for this track, so files are encoded one at a time in table order, whichever
        // finishes first. If an encode fails, the early return still waits for the running tasks,
        // because futures from std::async block when destroyed.
        const Stereo s = rendered[i].get();
        const std::vector<int16_t> pcm = ToPcm16(s);
        // The length is passed in frames, taken from the stereo buffer and not from pcm.size().
        if (!PlatEncodeWma((snd + name).c_str(), pcm.data(), s.Frames(), kRate, 128000)) return Fail(snd + name);
    }
    return 0;
}
