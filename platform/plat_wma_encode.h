// Writes WMA (version 2) files in an ASF container from 16-bit stereo PCM: the
// data tool encodes the game's music with it, and tests make short tracks.
#pragma once
#include <cstddef>
#include <cstdint>

// outPath is a real (UTF-8) path, not a data path. stereoPcm holds frames
// interleaved left/right pairs. bitRate is in bits per second (e.g. 128000).
// Answers false, leaving no file behind, when anything fails.
bool PlatEncodeWma(const char* outPath, const int16_t* stereoPcm, size_t frames, int sampleRate, int bitRate);
