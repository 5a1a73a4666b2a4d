/*
 * Encodes half a second of generated stereo sound with PlatEncodeWma and checks the opening bytes
 * of the result, then checks that unusable arguments are refused. Samples are interleaved 16-bit
 * pairs, while lengths are passed in frames. Output names hold the process id, so test processes
 * running side by side do not share a file.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <vector>

#include "plat_wma_encode.h"

namespace fs = std::filesystem;

namespace {

std::vector<int16_t> Tone(size_t frames, int rate)
{
    // Left samples sit at even indices and right ones at odd, each channel with its own pitch.
    std::vector<int16_t> pcm(frames * 2);
    for (size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        pcm[i * 2] = static_cast<int16_t>(8000 * std::sin(2 * M_PI * 440 * t));
        pcm[i * 2 + 1] = static_cast<int16_t>(8000 * std::sin(2 * M_PI * 660 * t));
    }
    return pcm;
}

std::vector<uint8_t> ReadAll(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

TEST(WmaEncode, WritesAnAsfFile)
{
    const fs::path out = fs::temp_directory_path() / ("orv_enc_" + std::to_string(getpid()) + ".wma");
    const auto pcm = Tone(44100 / 2, 44100);
    // The encoder counts frames, so the 44100 interleaved samples are passed as 22050.
    ASSERT_TRUE(PlatEncodeWma(out.c_str(), pcm.data(), pcm.size() / 2, 44100, 128000));
    const auto bytes = ReadAll(out);
    fs::remove(out);
    // The ASF header object's identifier opens every WMA file.
    const uint8_t asfHeader[] = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11};
    // This check has to be fatal: std::equal reads eight bytes from the vector whatever its size.
    ASSERT_GT(bytes.size(), 1000u);
    EXPECT_TRUE(std::equal(std::begin(asfHeader), std::end(asfHeader), bytes.begin()));
}

TEST(WmaEncode, RefusesBadArgumentsAndLeavesNoFile)
{
    const fs::path out = fs::temp_directory_path() / ("orv_enc_bad_" + std::to_string(getpid()) + ".wma");
    const int16_t pcm[4] = {};
    EXPECT_FALSE(PlatEncodeWma(out.c_str(), nullptr, 2, 44100, 128000));
    EXPECT_FALSE(PlatEncodeWma(out.c_str(), pcm, 2, 0, 128000));
    EXPECT_FALSE(PlatEncodeWma(out.c_str(), pcm, 2, 44100, 0));
    EXPECT_FALSE(PlatEncodeWma((fs::temp_directory_path() / "no_such_dir_orv" / "x.wma").c_str(), pcm, 2, 44100, 128000));
    EXPECT_FALSE(fs::exists(out));
}
