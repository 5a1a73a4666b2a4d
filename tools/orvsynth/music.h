// Looping music tracks made from a short description: a chord progression, a
// tempo and a few patch choices; melody, bass, pads and drums follow from it.
#pragma once
#include <cstdint>
#include <vector>

#include "synth.h"

namespace synth {

struct TrackSpec {
    int number;             // the track number of the file name
    double bpm;
    int key;                // MIDI note of the tonic, octave 4
    bool minor;
    std::vector<int> chords;  // scale degrees 0..6, one chord per bar
    int lead;               // 0 bell, 1 soft flute, 2 brass, 3 pluck
    int drums;              // 0 none, 1 light, 2 driving
    uint32_t seed;
};

// Exactly chords.size() bars long, every tail wrapped to the start, so the
// track loops without a gap or a click.
Stereo RenderTrack(const TrackSpec& tune);

}  // namespace synth
