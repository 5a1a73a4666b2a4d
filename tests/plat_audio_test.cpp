/*
 * Plays sounds and the stream through the mixer with no device open, so the tests stand in for the
 * device: they call PlatAudioMix through Pull and compare the samples that come back. Nothing
 * moves between pulls, which lets the tests check positions and queue lengths exactly. One frame
 * is a left and a right 16-bit sample, four bytes, while stream sizes and positions are counted in
 * bytes.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "plat_audio.h"

namespace {

class MixerTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(PlatAudioOpenWithoutDevice()); }
    void TearDown() override { PlatAudioClose(); }

    static std::vector<int16_t> Pull(size_t frames)
    {
        // The filler 12345 makes any sample the mixer fails to write show up as a wrong value
        // instead of passing for silence.
        std::vector<int16_t> out(frames * 2, 12345);
        PlatAudioMix(out.data(), frames);
        return out;
    }
};

const PlatPcmFormat kStereo16{2, 44100, 16};

}  // namespace

TEST_F(MixerTest, SumsPlayingSoundsAndClampsThem)
{
    const int16_t a[] = {1000, -1000, 30000, -30000, 5, 6};
    const int16_t b[] = {200, 300, 10000, -10000};
    const int sa = PlatSoundCreate(kStereo16, a, sizeof a);
    const int sb = PlatSoundCreate(kStereo16, b, sizeof b);
    ASSERT_GT(sa, 0);
    ASSERT_GT(sb, 0);
    EXPECT_NE(sa, sb);
    EXPECT_EQ(Pull(2), (std::vector<int16_t>{0, 0, 0, 0}));  // nothing plays yet

    PlatSoundPlay(sa, false);
    PlatSoundPlay(sb, false);
    // 1000 + 200 gives 1200, while 30000 + 10000 = 40000 is clamped to 32767. The shorter sound
    // ends after two frames, so the third frame is the first sound alone and the fourth is
    // silence.
    EXPECT_EQ(Pull(4), (std::vector<int16_t>{1200, -700, 32767, -32768, 5, 6, 0, 0}));
    EXPECT_FALSE(PlatSoundIsPlaying(sa));
    EXPECT_FALSE(PlatSoundIsPlaying(sb));
}

TEST_F(MixerTest, LoopsRewindsStopsAndAppliesVolume)
{
    const int16_t a[] = {10000, 20000, -10000, -20000};
    const int s = PlatSoundCreate(kStereo16, a, sizeof a);
    PlatSoundPlay(s, true);
    EXPECT_EQ(Pull(3), (std::vector<int16_t>{10000, 20000, -10000, -20000, 10000, 20000}));
    EXPECT_TRUE(PlatSoundIsPlaying(s));
    PlatSoundStop(s);
    EXPECT_EQ(Pull(1), (std::vector<int16_t>{0, 0}));
    // The looped pull ended one frame into the sound; rewinding makes the next one start at 10000
    // again.
    PlatSoundRewind(s);
    // -6.02 dB is half the amplitude.
    PlatSoundSetVolume(s, -602);
    PlatSoundPlay(s, false);
    const auto half = Pull(2);
    EXPECT_NEAR(half[0], 5000, 2);
    EXPECT_NEAR(half[3], -10000, 2);
    // The lowest volume has to be true silence, as the gain test below also expects.
    PlatSoundSetVolume(s, -10000);
    PlatSoundRewind(s);
    PlatSoundPlay(s, false);
    EXPECT_EQ(Pull(1), (std::vector<int16_t>{0, 0}));
}

TEST_F(MixerTest, ConvertsMonoEightBitAndOtherRates)
{
    const uint8_t mono8[] = {128, 255, 0};
    const int m = PlatSoundCreate(PlatPcmFormat{1, 44100, 8}, mono8, sizeof mono8);
    PlatSoundPlay(m, false);
    // Eight-bit samples are unsigned around 128: (255 - 128) * 256 = 32512 and (0 - 128) * 256 =
    // -32768. The single channel goes to both sides.
    EXPECT_EQ(Pull(3), (std::vector<int16_t>{0, 0, 32512, 32512, -32768, -32768}));

    // 22,050 Hz: every source frame becomes two, the second half way to the next.
    const int16_t slow[] = {0, 0, 1000, -1000};
    const int s = PlatSoundCreate(PlatPcmFormat{2, 22050, 16}, slow, sizeof slow);
    PlatSoundPlay(s, false);
    // The last source frame has no next one to blend with, so it is held: 1000, -1000 twice.
    EXPECT_EQ(Pull(4), (std::vector<int16_t>{0, 0, 500, -500, 1000, -1000, 1000, -1000}));

    // Zero means refusal. Each of these formats has one value out of range: channels, bits, or a
    // rate too low or too high.
    EXPECT_EQ(PlatSoundCreate(PlatPcmFormat{6, 44100, 16}, slow, sizeof slow), 0);
    EXPECT_EQ(PlatSoundCreate(PlatPcmFormat{2, 44100, 24}, slow, sizeof slow), 0);
    EXPECT_EQ(PlatSoundCreate(PlatPcmFormat{2, 1, 16}, slow, sizeof slow), 0);
    EXPECT_EQ(PlatSoundCreate(PlatPcmFormat{2, 1000000, 16}, slow, sizeof slow), 0);
}

TEST(AudioGain, FollowsHundredthsOfADecibel)
{
    EXPECT_FLOAT_EQ(PlatAudioGain(0), 1.0f);
    // The formula alone would give 0.00001 here; the floor must be exactly zero.
    EXPECT_FLOAT_EQ(PlatAudioGain(-10000), 0.0f);
    EXPECT_FLOAT_EQ(PlatAudioGain(-20000), 0.0f);
    // -2000 is -20 dB, and 10^(-20/20) = 0.1.
    EXPECT_NEAR(PlatAudioGain(-2000), 0.1f, 1e-6);
    EXPECT_NEAR(PlatAudioGain(-450), 0.5957f, 1e-4);
}

TEST_F(MixerTest, StreamPlaysOnlyWhatWasWrittenInOrder)
{
    ASSERT_TRUE(PlatStreamCreate(16));  // four frames
    const int16_t first[] = {1, 2, 3, 4, 5, 6};
    EXPECT_EQ(PlatStreamWrite(first, sizeof first), sizeof first);
    EXPECT_EQ(Pull(1), (std::vector<int16_t>{0, 0}));  // stopped: nothing moves
    PlatStreamPlay();
    EXPECT_EQ(Pull(2), (std::vector<int16_t>{1, 2, 3, 4}));
    EXPECT_EQ(PlatStreamGetPosition(), 8u);
    // Room for three more frames; the fourth waits for the mixer.
    const int16_t second[] = {7, 8, 9, 10, 11, 12, 13, 14};
    EXPECT_EQ(PlatStreamWrite(second, sizeof second), 12u);
    // Four bytes left over plus twelve accepted fill the ring; a full ring must not be taken for
    // an empty one.
    EXPECT_EQ(PlatStreamQueued(), 16u);
    // An underrun is silence, never old bytes of the ring.
    EXPECT_EQ(Pull(5), (std::vector<int16_t>{5, 6, 7, 8, 9, 10, 11, 12, 0, 0}));
    // The write above took six samples, so the caller offers the rest from index 6. It plays at
    // once, since the underrun did not carry the read position past the writer.
    EXPECT_EQ(PlatStreamWrite(second + 6, 4), 4u);
    EXPECT_EQ(Pull(1), (std::vector<int16_t>{13, 14}));
    PlatStreamRewind();
    EXPECT_EQ(PlatStreamGetPosition(), 0u);
    EXPECT_EQ(PlatStreamQueued(), 0u);
}

TEST_F(MixerTest, BlockedWriterWaitsForRoomAndCancelEndsTheWait)
{
    ASSERT_TRUE(PlatStreamCreate(8));
    const int16_t full[] = {1, 1, 2, 2};
    PlatStreamWrite(full, sizeof full);
    bool gotRoom = false;
    // The ring is full before the thread starts. Whether the wait begins before or after the pull
    // that frees a frame, it must return true.
    std::thread writer([&] { gotRoom = PlatStreamWaitRoom(4); });
    PlatStreamPlay();
    // Pulling frees a frame, so the writer goes on.
    while (PlatStreamQueued() == 8) Pull(1);
    writer.join();
    EXPECT_TRUE(gotRoom);

    // Fills the ring again, and stopping keeps it full, so only the cancel can end the next wait.
    PlatStreamWrite(full, 4);
    PlatStreamStop();
    bool waited = true;
    std::thread blocked([&] { waited = PlatStreamWaitRoom(8); });
    PlatStreamCancelWaits();
    blocked.join();
    EXPECT_FALSE(waited);
    // Bytes are still queued, yet this returns at once: the cancel stays in force for later waits.
    EXPECT_FALSE(PlatStreamWaitDrained());
}

TEST_F(MixerTest, SetPositionStaysInsideWhatWasWritten)
{
    ASSERT_TRUE(PlatStreamCreate(16));
    const int16_t d[] = {1, 1, 2, 2, 3, 3};
    PlatStreamWrite(d, sizeof d);
    PlatStreamPlay();
    Pull(2);
    PlatStreamSetPosition(PlatStreamGetPosition());
    EXPECT_EQ(Pull(1), (std::vector<int16_t>{3, 3}));
    // Positions are bytes: 4 is one frame in, so two of the three written frames are queued again.
    PlatStreamSetPosition(4);  // back to the second frame: it plays again
    EXPECT_EQ(Pull(1), (std::vector<int16_t>{2, 2}));
    PlatStreamSetPosition(12);  // beyond what was written: held at the writer
    EXPECT_EQ(PlatStreamQueued(), 0u);
}
