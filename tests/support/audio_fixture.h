// Test music: short tracks made at test time with the WMA encoder, whose
// loudness steps up segment by segment so that the order of the samples can
// be read back from what a decoder or the mixer gives.
#pragma once
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// A 440 Hz tone in `segments` parts of segmentFrames each, part i at amplitude
// 2000 * (i + 1).
std::vector<int16_t> MakeSteppedTone(int segments, size_t segmentFrames, int sampleRate);
bool WriteSteppedWma(const std::string& realPath, int segments, size_t segmentFrames, int sampleRate);

// The root-mean-square level of the left channel over frames [from, from + count).
double LeftRms(const std::vector<int16_t>& stereo, size_t from, size_t count);

// Cuts the left channel into windows and answers, per window, which step of
// the stepped tone it is loudest like (0-based), or -1 for silence; gain is
// the volume the tone was played at.
std::vector<int> StepsOf(const std::vector<int16_t>& stereo, size_t windowFrames, double gain = 1.0);

// A program folder with an empty SND folder and the sound manager on the
// mixer without a device, so a test pulls what it plays; the option bits
// are put back afterwards.
class SilentSoundTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    std::filesystem::path root;

private:
    uint32_t m_dwSavedFlags = 0;
};

// The music player started on the silent sound manager, with every message
// box it would show caught in boxes instead.
class MusicPlayerTest : public SilentSoundTest {
protected:
    void SetUp() override;
    void TearDown() override;
    static std::vector<std::string> boxes;
};
