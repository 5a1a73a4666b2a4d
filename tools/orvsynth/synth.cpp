/*
 * Generates sound one frame at a time and turns the finished buffer into a WAVE file. The three
 * generators shape a tone or noise with an envelope and hand each sample to one mixing step, which
 * finds its frame, pans it and adds it. They add and never overwrite, so voices can be layered;
 * scaling and edge fades belong after the last of them. Conversion to 16 bits clips whatever still
 * lies outside -1..1.
 */
#include "synth.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace synth {

namespace {

constexpr double kTwoPi = 6.283185307179586;

// Where a note's frame lands: past the end it wraps for looping tracks and is
// dropped otherwise.
bool Place(const Stereo& out, size_t frame, bool wrap, size_t& at)
{
    const size_t n = out.Frames();
    if (n == 0) return false;
    if (frame < n) {
        at = frame;
        return true;
    }
    if (!wrap) return false;
    // The remainder, not one subtraction, lets a tail longer than the loop go round more than
    // once: frame 2300 of a 1000-frame buffer lands on 300.
    at = frame % n;
    return true;
}

void Mix(Stereo& out, size_t frame, bool wrap, double v, double pan)
{
    size_t at;
    if (!Place(out, frame, wrap, at)) return;
    // Equal-power pan, -1 left .. 1 right.
    const double a = (pan + 1.0) * 0.25 * 3.141592653589793;
    // In the centre both channels get about 0.707 of v; at any pan the squares of the two gains
    // add up to 1.
    out.left[at] += static_cast<float>(v * std::cos(a));
    out.right[at] += static_cast<float>(v * std::sin(a));
}

}  // namespace

// Note 69 is 440 Hz and twelve notes double it, so 81 gives 880.
double NoteHz(int midiNote) { return 440.0 * std::pow(2.0, (midiNote - 69) / 12.0); }

double Envelope::At(double t, double held) const
{
    if (t < 0) return 0;
    double level;
    // A zero attack or decay never enters its branch, so neither division sees a zero.
    if (t < attack) {
        level = t / attack;
    } else if (t < attack + decay) {
        level = 1.0 - (1.0 - sustain) * (t - attack) / decay;
    } else {
        level = sustain;
    }
    // Also ends the recursion below, which asks for the level at t == held. A note with a 0.05 s
    // attack let go at 0.025 s releases from 0.5, not from the sustain level.
    if (t <= held) return level;
    // The release starts from wherever the note stood when it was let go.
    const double atRelease = At(held, held);
    const double r = (t - held) / release;
    // The squared fall drops quickly at first: halfway through the release a quarter of the level
    // is left.
    return r >= 1.0 ? 0.0 : atRelease * (1.0 - r) * (1.0 - r);
}

void AddFmNote(Stereo& out, size_t start, double hz, double held, double gain, double pan,
               const FmPatch& p, bool wrap)
{
    const double length = p.env.Length(held);
    const size_t frames = static_cast<size_t>(length * kRate);
    // 1200 cents make an octave, so 6 cents is a factor of about 1.0035.
    const double spread = std::pow(2.0, p.detune / 1200.0);
    for (size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double e = p.env.At(t, held) * gain;
        // By the end of the release about 2 percent of the way from index to indexEnd remains; the
        // lower bound on length avoids dividing by zero.
        const double idx = p.indexEnd + (p.index - p.indexEnd) * std::exp(-4.0 * t / std::max(length, 0.01));
        const double l = std::sin(kTwoPi * hz * t + idx * std::sin(kTwoPi * hz * p.ratio * t));
        const double h2 = hz * spread;
        const double r = std::sin(kTwoPi * h2 * t + idx * std::sin(kTwoPi * h2 * p.ratio * t));
        // The two detuned voices are averaged, and their difference shifts the pan by at most 0.3
        // either way. With no detune they are equal and the pan stands still.
        Mix(out, start + i, wrap, e * (l * 0.5 + r * 0.5), pan - 0.15 * (l - r));
    }
}

void AddGlide(Stereo& out, size_t start, double seconds, double hz0, double hz1, double gain,
              double pan, const Envelope& env, bool wrap)
{
    const size_t frames = static_cast<size_t>(env.Length(seconds) * kRate);
    double phase = 0;
    for (size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / kRate;
        // Stops at 1 so the pitch rests on hz1 through the release. Halfway from 140 to 45 Hz the
        // pitch is about 79 Hz, their geometric mean, so both ends must be above zero.
        const double k = std::min(1.0, t / std::max(seconds, 1e-3));
        // Exponential glide sounds even to the ear.
        const double hz = hz0 * std::pow(hz1 / hz0, k);
        // The phase is summed frame by frame because the frequency changes; multiplying the
        // current hz by t would give the wrong pitch.
        phase += kTwoPi * hz / kRate;
        Mix(out, start + i, wrap, env.At(t, seconds) * gain * std::sin(phase), pan);
    }
}

void AddNoise(Stereo& out, size_t start, double seconds, double cutoff, double gain, double pan,
              const Envelope& env, Lcg& rng, bool wrap)
{
    const size_t frames = static_cast<size_t>(env.Length(seconds) * kRate);
    double y = 0;
    for (size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / kRate;
        // With cutoff 1 the noise passes unchanged, and smaller values follow it more slowly. One
        // number is drawn per frame, even for frames that are dropped, so the length decides where
        // the generator stands afterwards.
        y += cutoff * (rng.Bipolar() - y);
        Mix(out, start + i, wrap, env.At(t, seconds) * gain * y, pan);
    }
}

void Normalize(Stereo& s, double peak)
{
    float m = 0;
    // One peak over both channels gives one factor, which keeps the stereo balance.
    for (size_t i = 0; i < s.Frames(); ++i) m = std::max({m, std::fabs(s.left[i]), std::fabs(s.right[i])});
    if (m <= 0) return;
    const float k = static_cast<float>(peak / m);
    for (size_t i = 0; i < s.Frames(); ++i) {
        s.left[i] *= k;
        s.right[i] *= k;
    }
}

void FadeEdges(Stereo& s, double seconds)
{
    // At most half the buffer, so the two fades never overlap. The first and last frames become
    // exactly 0, and with n of 0 the loop and its division are skipped.
    const size_t n = std::min(s.Frames() / 2, static_cast<size_t>(seconds * kRate));
    for (size_t i = 0; i < n; ++i) {
        const float k = static_cast<float>(i) / static_cast<float>(n);
        s.left[i] *= k;
        s.right[i] *= k;
        s.left[s.Frames() - 1 - i] *= k;
        s.right[s.Frames() - 1 - i] *= k;
    }
}

std::vector<int16_t> ToPcm16(const Stereo& s)
{
    std::vector<int16_t> pcm(s.Frames() * 2);
    for (size_t i = 0; i < s.Frames(); ++i) {
        // Left and right alternate. Clamping comes before the conversion so that loud samples clip
        // instead of wrapping; -1 becomes -32767.
        pcm[2 * i] = static_cast<int16_t>(std::lrint(std::clamp(s.left[i], -1.0f, 1.0f) * 32767.0f));
        pcm[2 * i + 1] = static_cast<int16_t>(std::lrint(std::clamp(s.right[i], -1.0f, 1.0f) * 32767.0f));
    }
    return pcm;
}

bool WriteWave(const std::string& path, const Stereo& s)
{
    const std::vector<int16_t> pcm = ToPcm16(s);
    const uint32_t dataBytes = static_cast<uint32_t>(pcm.size() * 2);
    // Writes the low byte first whatever the machine's own byte order, as RIFF requires.
    auto u32 = [](std::vector<uint8_t>& b, uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    auto u16 = [](std::vector<uint8_t>& b, uint16_t v) {
        b.push_back(static_cast<uint8_t>(v));
        b.push_back(static_cast<uint8_t>(v >> 8));
    };
    std::vector<uint8_t> b;
    b.insert(b.end(), {'R', 'I', 'F', 'F'});
    // Counts what follows this field: 4 bytes for WAVE, 24 for the fmt chunk and 8 for the data
    // header, then the samples.
    u32(b, 36 + dataBytes);
    b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    u32(b, 16);
    u16(b, 1);  // PCM
    u16(b, 2);
    u32(b, kRate);
    // Bytes per second: a frame is two channels of two bytes, the 4 that is also given as the
    // block size.
    u32(b, kRate * 4);
    u16(b, 4);
    u16(b, 16);
    b.insert(b.end(), {'d', 'a', 't', 'a'});
    u32(b, dataBytes);
    for (int16_t v : pcm) u16(b, static_cast<uint16_t>(v));

    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = fwrite(b.data(), 1, b.size(), f) == b.size();
    // fclose stands first so the file is closed even after a short write, and its result matters
    // because buffered data may fail to reach the disk only here.
    return fclose(f) == 0 && ok;
}

}  // namespace synth
