// Small additive and FM synthesis for the sample data's sound effects, voices
// and music: everything renders into float stereo buffers at 44,100 Hz.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace synth {

constexpr int kRate = 44100;

struct Stereo {
    std::vector<float> left, right;
    explicit Stereo(size_t frames = 0) : left(frames), right(frames) {}
    size_t Frames() const { return left.size(); }
};

// Deterministic noise and choices, so every build makes the same files.
class Lcg {
public:
    explicit Lcg(uint32_t seed) : m_state(seed * 2654435761u + 1) {}
    uint32_t Next()
    {
        m_state = m_state * 1664525u + 1013904223u;
        return m_state >> 8;
    }
    float Bipolar() { return static_cast<float>(Next() & 0xFFFF) / 32767.5f - 1.0f; }
    int Below(int n) { return static_cast<int>(Next() % static_cast<uint32_t>(n)); }

private:
    uint32_t m_state;
};

double NoteHz(int midiNote);

// Attack, decay to sustain level, release after the held time; seconds.
struct Envelope {
    double attack = 0.005, decay = 0.1, sustain = 0.6, release = 0.15;
    double At(double t, double held) const;
    double Length(double held) const { return held + release; }
};

// Two-operator FM: the modulator runs at ratio × the carrier and its index
// falls from index to indexEnd over the note, which gives a bright attack.
struct FmPatch {
    double ratio = 1.0, index = 1.0, indexEnd = 0.2;
    Envelope env;
    double detune = 0.0;  // cents between the two channels, for width
};

// Adds one note into out from frame start (frames past the end wrap to the
// beginning when wrap is set, so a looping track keeps its tails).
void AddFmNote(Stereo& out, size_t start, double hz, double held, double gain, double pan,
               const FmPatch& patch, bool wrap);
// A sine whose pitch glides from hz0 to hz1: kicks, zaps and voice gestures.
void AddGlide(Stereo& out, size_t start, double seconds, double hz0, double hz1, double gain,
              double pan, const Envelope& env, bool wrap);
// Noise through a one-pole low pass (cutoff 0..1 of the band) and an envelope.
void AddNoise(Stereo& out, size_t start, double seconds, double cutoff, double gain, double pan,
              const Envelope& env, Lcg& rng, bool wrap);

// Scales the buffer so its peak is `peak` (0..1); a silent buffer stays silent.
void Normalize(Stereo& s, double peak);
// Short fades at both ends, for effects that must not click.
void FadeEdges(Stereo& s, double seconds);

std::vector<int16_t> ToPcm16(const Stereo& s);
// RIFF WAVE, 16-bit PCM stereo at kRate; answers false when the file cannot be written.
bool WriteWave(const std::string& path, const Stereo& s);

}  // namespace synth
