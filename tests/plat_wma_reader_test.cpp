/*
 * Writes small sound files into a temporary program folder, plays them through PlatWmaReader and
 * checks the samples delivered. The reader reports to a Collector, whose mutex guards the gathered
 * vectors and whose condition variable lets a test block until a status has come often enough. The
 * playing tests open, start, wait for PLATWMA_EOF and close, and only then read the vectors
 * without the lock.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>

#include "audio_fixture.h"
#include "plat_file.h"
#include "plat_wma_reader.h"

namespace fs = std::filesystem;

namespace {

// Collects what the reader delivers; waits for a status without timing anything.
class Collector : public PlatWmaCallback {
public:
    void OnStatus(PlatWmaStatus status, int) override
    {
        std::lock_guard g(lock);
        statuses.push_back(status);
        changed.notify_all();
    }
    int OnSample(uint32_t output, int64_t time, int64_t, const uint8_t* bytes, uint32_t length) override
    {
        std::lock_guard g(lock);
        EXPECT_EQ(output, 0u);
        // A frame is two 16-bit samples, 4 bytes, so whole frames keep left and right paired when
        // deliveries are joined.
        EXPECT_EQ(length % 4, 0u);
        times.push_back(time);
        const auto* s = reinterpret_cast<const int16_t*>(bytes);
        pcm.insert(pcm.end(), s, s + length / 2);
        return 0;
    }
    void WaitFor(PlatWmaStatus status, size_t count)
    {
        std::unique_lock g(lock);
        // Occurrences are counted over the whole history, so a second playback waits for the
        // second PLATWMA_EOF and is not satisfied by the first.
        changed.wait(g, [&] { return std::count(statuses.begin(), statuses.end(), status) >= static_cast<long>(count); });
    }
    std::mutex lock;
    std::condition_variable changed;
    std::vector<PlatWmaStatus> statuses;
    std::vector<int64_t> times;
    std::vector<int16_t> pcm;
};

class WmaReaderTest : public testing::Test {
protected:
    void SetUp() override
    {
        root = fs::temp_directory_path() / ("orv_wmar_" + std::to_string(getpid()));
        fs::create_directories(root / "SND");
        PlatSetProgramFolder(root.c_str());
    }
    void TearDown() override { fs::remove_all(root); }
    fs::path root;
};

}  // namespace

TEST_F(WmaReaderTest, DecodesInOrderAndResamplesTo44100Stereo)
{
    // 22,050 Hz in the file: the reader still delivers 44,100 Hz frames.
    ASSERT_TRUE(WriteSteppedWma((root / "SND" / "a.wma").string(), 4, 22050 / 4, 22050));
    PlatWmaReader reader;
    Collector c;
    // The file was written as SND/a.wma: the lookup has to bridge both the backslash and the
    // difference in case.
    ASSERT_EQ(reader.Open("SND\\A.WMA", &c), PLATWMA_OK);
    PlatPcmFormat f{};
    ASSERT_EQ(reader.GetOutputFormat(0, f), PLATWMA_OK);
    EXPECT_EQ(f.sampleRate, 44100);
    EXPECT_EQ(f.channels, 2);
    ASSERT_EQ(reader.Start(0), PLATWMA_OK);
    c.WaitFor(PLATWMA_EOF, 1);
    reader.Close();

    EXPECT_EQ(c.statuses.front(), PLATWMA_STARTED);
    EXPECT_TRUE(std::is_sorted(c.times.begin(), c.times.end()));
    // One second of music, give or take the codec's frame padding.
    const size_t frames = c.pcm.size() / 2;
    EXPECT_GE(frames, 44100u - 2048);
    EXPECT_LE(frames, 44100u + 4096);
    // Each quarter second is one step louder; windows at the joins are not looked at.
    const auto steps = StepsOf(c.pcm, 44100 / 8);
    ASSERT_GE(steps.size(), 8u);
    // With two windows to a step, odd window i is the later half of step i / 2: window 5 has to be
    // step 2.
    for (int i = 1; i < 8; i += 2) EXPECT_EQ(steps[i], i / 2) << i;
}

TEST_F(WmaReaderTest, StartsAgainAtAPosition)
{
    ASSERT_TRUE(WriteSteppedWma((root / "SND" / "b.wma").string(), 4, 44100 / 4, 44100));
    PlatWmaReader reader;
    Collector c;
    ASSERT_EQ(reader.Open("SND\\b.wma", &c), PLATWMA_OK);
    reader.Start(0);
    c.WaitFor(PLATWMA_EOF, 1);
    {
        // Only the samples are dropped, under the lock the callbacks take; the statuses stay,
        // which is why the next wait asks for two.
        std::lock_guard g(c.lock);
        c.pcm.clear();
    }
    // From half way: only the two loudest steps come again.
    reader.Start(5'000'000);
    c.WaitFor(PLATWMA_EOF, 2);
    reader.Close();
    const auto steps = StepsOf(c.pcm, 44100 / 8);
    ASSERT_GE(steps.size(), 4u);
    EXPECT_LE(steps.size(), 5u);
    // Numbering restarts with the new delivery, so windows 1 and 3 now fall in the file's steps 2
    // and 3.
    EXPECT_EQ(steps[1], 2);
    EXPECT_EQ(steps[3], 3);
}

TEST_F(WmaReaderTest, RefusesMissingAndUndecodableFiles)
{
    {
        std::FILE* f = std::fopen((root / "SND" / "junk.wma").c_str(), "wb");
        std::fputs("this is not music at all, only some text", f);
        std::fclose(f);
    }
    PlatWmaReader reader;
    Collector c;
    EXPECT_LT(reader.Open("SND\\missing.wma", &c), 0);
    EXPECT_LT(reader.Open("SND\\junk.wma", &c), 0);
    EXPECT_LT(reader.Open("..\\outside.wma", &c), 0);
    // No Open succeeded, so there is nothing to start and the answer is negative as well.
    EXPECT_LT(reader.Start(0), 0);
}
