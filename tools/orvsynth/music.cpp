/*
 * Renders a track bar by bar into one buffer that is exactly the loop's length, adding pad, bass,
 * melody and drums on top of each other. Notes are written as scale degrees and become MIDI notes,
 * then frequencies, just before they are mixed. One random generator, seeded from the spec, feeds
 * the melody's choices and the drum noise in turn, so an added or removed draw changes everything
 * drawn after it. Levels are settled once, after the last bar.
 */
#include "music.h"

#include <cmath>

namespace synth {

namespace {

constexpr int kMajor[7] = {0, 2, 4, 5, 7, 9, 11};
constexpr int kMinor[7] = {0, 2, 3, 5, 7, 8, 10};

// The MIDI note of a scale degree (any integer, octaves continue both ways).
int Degree(const TrackSpec& s, int degree)
{
    const int* scale = s.minor ? kMinor : kMajor;
    // Rounds down for negative degrees too, so the index below stays in 0..6: degree -1 gives
    // octave -1 and index 6, degree -7 gives octave -1 and index 0.
    const int octave = degree >= 0 ? degree / 7 : -((6 - degree) / 7);
    return s.key + 12 * octave + scale[degree - 7 * octave];
}

FmPatch LeadPatch(int lead)
{
    FmPatch p;
    switch (lead) {
    case 0:  // bell
        p.ratio = 3.5;
        p.index = 2.2;
        p.indexEnd = 0.1;
        p.env = {0.003, 0.5, 0.15, 0.35};
        break;
    case 1:  // soft flute
        p.ratio = 1.0;
        p.index = 0.6;
        p.indexEnd = 0.3;
        p.env = {0.05, 0.2, 0.7, 0.2};
        break;
    case 2:  // brass
        p.ratio = 1.0;
        p.index = 3.0;
        p.indexEnd = 1.4;
        p.env = {0.03, 0.15, 0.75, 0.12};
        break;
    default:  // pluck
        p.ratio = 2.0;
        p.index = 1.8;
        p.indexEnd = 0.0;
        p.env = {0.002, 0.25, 0.05, 0.2};
        break;
    }
    p.detune = 6;
    return p;
}

}  // namespace

Stereo RenderTrack(const TrackSpec& s)
{
    const double beat = 60.0 / s.bpm;
    // Rounded once to whole frames: at 120 bpm a beat is 0.5 s and a bar 88,200 frames. Bar starts
    // are multiples of this, so rounding never builds up along the track.
    const size_t barFrames = static_cast<size_t>(std::lround(4 * beat * kRate));
    const size_t bars = s.chords.size();
    Stereo out(barFrames * bars);
    Lcg rng(s.seed);
    auto at = [&](size_t bar, double beats) {
        return bar * barFrames + static_cast<size_t>(beats * beat * kRate);
    };

    const FmPatch lead = LeadPatch(s.lead);
    FmPatch pad;
    pad.ratio = 1.0;
    pad.index = 0.4;
    pad.indexEnd = 0.2;
    pad.env = {0.4, 0.5, 0.6, 0.8};
    pad.detune = 9;
    FmPatch bass;
    bass.ratio = 0.5;
    bass.index = 1.2;
    bass.indexEnd = 0.4;
    bass.env = {0.005, 0.2, 0.5, 0.08};

    // Reads the first chord before the loop, so the spec must hold at least one.
    int melody = 7 + s.chords[0];  // starts on the first chord's root, an octave up
    for (size_t bar = 0; bar < bars; ++bar) {
        // Triads stack every second scale degree, so the scale decides their colour: in major,
        // chord 0 is 0, 4, 7 semitones and chord 1 is 2, 5, 9, a minor triad.
        const int root = s.chords[bar];
        // Pad: the triad held over the bar.
        for (int k = 0; k < 3; ++k)
            AddFmNote(out, at(bar, 0), NoteHz(Degree(s, root + 2 * k)), 4 * beat * 0.9, 0.09, -0.4 + 0.4 * k, pad, true);
        // Bass: root on beats 1 and 3, fifth on the last eighth.
        const int bassNote = Degree(s, root) - 24;
        AddFmNote(out, at(bar, 0), NoteHz(bassNote), beat * 1.5, 0.30, 0, bass, true);
        AddFmNote(out, at(bar, 2), NoteHz(bassNote), beat * 1.0, 0.26, 0, bass, true);
        AddFmNote(out, at(bar, 3.5), NoteHz(Degree(s, root + 4) - 24), beat * 0.4, 0.22, 0, bass, true);

        // Melody: chord tones on the beats, steps between them, a rest now and then.
        for (int eighth = 0; eighth < 8; ++eighth) {
            const bool strong = eighth % 2 == 0;
            // Off-beats rest one time in three and leave the melody where it was; on a beat no
            // number is drawn here.
            if (!strong && rng.Below(3) == 0) continue;
            if (strong) {
                // The nearest chord tone to where the line stands.
                int best = melody, bestDist = 99;
                for (int o = -7; o <= 7; o += 7)
                    for (int k = 0; k < 3; ++k) {
                        const int d = root + 2 * k + 7 + o;
                        // The random 0 or 1 lets near ties fall either way. From 8 over chord 0,
                        // tones 7 and 9 are both one step off; 7 is tried first, so 9 wins just
                        // when 7 draws 1 and 9 draws 0.
                        const int dist = std::abs(d - melody) + rng.Below(2);
                        if (dist < bestDist) {
                            bestDist = dist;
                            best = d;
                        }
                    }
                melody = best;
            } else {
                melody += rng.Below(2) ? 1 : -1;
            }
            // Turns the line back into degrees 4 to 14: a step from 4 down to 3 lands on 5, one
            // from 14 up to 15 on 13.
            if (melody < 4) melody += 2;
            if (melody > 14) melody -= 2;
            const double held = (strong ? 0.9 : 0.45) * beat;
            AddFmNote(out, at(bar, eighth * 0.5), NoteHz(Degree(s, melody)), held, 0.16, 0.2, lead, true);
        }

        // Drums.
        if (s.drums > 0) {
            const Envelope kick{0.001, 0.12, 0.0, 0.05};
            const Envelope hat{0.001, 0.03, 0.0, 0.02};
            const Envelope snare{0.001, 0.10, 0.0, 0.06};
            for (int b = 0; b < 4; ++b) {
                // Light drums kick on beats 1 and 3, driving ones on all four; the snare takes 2
                // and 4 in both.
                if (b % 2 == 0 || s.drums == 2) AddGlide(out, at(bar, b), 0.12, 140, 45, 0.45, 0, kick, true);
                if (b % 2 == 1) AddNoise(out, at(bar, b), 0.1, 0.5, 0.22, 0.1, snare, rng, true);
            }
            for (int e = 0; e < 8; ++e)
                AddNoise(out, at(bar, e * 0.5), 0.03, 0.95, s.drums == 2 ? 0.10 : 0.06, -0.3, hat, rng, true);
        }
    }
    // Has to come last, since the voices add up without a limit and wrapped tails raise the
    // opening bars too.
    Normalize(out, 0.7);
    return out;
}

}  // namespace synth
