/*
 * Plays generated stepped-tone tracks through the music player and judges order, looping, pausing
 * and track changes from the samples the mixer hands back. A test writes its track under SND,
 * calls PlayTrack, then alternates the start check with mixer pulls until enough frames have
 * arrived. StepOrder turns those samples into a list of step numbers to compare. The player, the
 * stream and the option flags are globals, so each call sees the state the one before it left.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "audio_fixture.h"
#include "music.h"
#include "plat_audio.h"
#include "plat_clock.h"
#include "plat_msgbox.h"
#include "setting.h"
#include "sound.h"

namespace {

// The steps of the stepped tone in the order they sounded, each once, with the
// joins between them and any silence left out. Music plays at level 100.
std::vector<int> StepOrder(const std::vector<int16_t>& pcm)
{
    const auto windows = StepsOf(pcm, 441, PlatAudioGain(CSoundMng::VoiceVolume(MUSIC_LEVEL)));
    std::vector<int> order;
    for (size_t i = 0; i < windows.size();) {
        size_t j = i;
        while (j < windows.size() && windows[j] == windows[i]) ++j;
        // A run counts from 5 equal windows on, which drops brief misreadings at a join, and
        // negative values are passed over. Comparing with the last step listed merges a step that
        // was interrupted: runs of 0, -1, 0 give a single 0.
        if (j - i >= 5 && windows[i] >= 0 && (order.empty() || order.back() != windows[i])) order.push_back(windows[i]);
        i = j;
    }
    return order;
}

class MusicTest : public MusicPlayerTest {
protected:
    // A failed ASSERT here leaves only this helper; the calling test runs on.
    void MakeTrack(const char* name, int segments, size_t segmentFrames)
    {
        ASSERT_TRUE(WriteSteppedWma((root / "SND" / name).string(), segments, segmentFrames, 44100));
    }
    // Runs the main loop's start check and pulls what the ring holds, as the
    // device would but without ever running it dry, until done says so. The
    // cap on idle waits only keeps a broken player from hanging the suite.
    static std::vector<int16_t> PlayUntil(const std::function<bool(const std::vector<int16_t>&)>& done)
    {
        std::vector<int16_t> got;
        // The idle count is never reset, so it bounds all waits together: 20000 sleeps of 1 ms, at
        // least 20 seconds. On giving up, the samples so far are returned and the caller's own
        // checks fail.
        for (int idle = 0; !done(got) && idle < 20000;) {
            AudioStartCheck();
            const size_t queued = PlatStreamQueued() / PLAT_AUDIO_FRAME_BYTES;
            if (!PlatStreamIsPlaying() || queued == 0) {
                PlatSleep(1);
                ++idle;
                continue;
            }
            // Asking for no more than is queued keeps filler silence out of the result. A frame is
            // two samples, hence n * 2 below.
            const size_t n = std::min<size_t>(queued, 512);
            std::vector<int16_t> out(n * 2);
            PlatAudioMix(out.data(), n);
            got.insert(got.end(), out.begin(), out.end());
        }
        return got;
    }
    static std::vector<int16_t> PlayFrames(size_t frames)
    {
        // Pulls come in blocks of up to 512 frames, so the result can run up to 511 frames past
        // the request.
        return PlayUntil([frames](const std::vector<int16_t>& got) { return got.size() / 2 >= frames; });
    }
};

}  // namespace

TEST_F(MusicTest, PlaysThroughAndLoopsInOrder)
{
    MakeTrack("msc_51.wma", 4, 44100 / 4);
    ASSERT_EQ(g_AudioPlay.PlayTrack(MUSIC_TRACK_TITLE, 0, 0, 1), 1);
    EXPECT_EQ(g_AudioPlay.GetTrack(), MUSIC_TRACK_TITLE);
    // One pass is 4 steps of 11025 frames, one second. 110250 frames are two and a half passes, so
    // ten steps.
    const auto pcm = PlayFrames(44100 * 5 / 2);
    EXPECT_EQ(StepOrder(pcm), (std::vector<int>{0, 1, 2, 3, 0, 1, 2, 3, 0, 1}));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(MusicTest, RingStartsOnlyOnceHalfFilled)
{
    MakeTrack("msc_53.wma", 4, 44100 / 4);
    ASSERT_EQ(g_AudioPlay.PlayTrack(MUSIC_TRACK_MATCH, 0, 0, 1), 1);
    // PlayTrack alone does not start the ring; that is left to AudioStartCheck.
    EXPECT_FALSE(PlatStreamIsPlaying());
    for (int idle = 0; !PlatStreamIsPlaying() && idle < 20000; ++idle) {
        AudioStartCheck();
        PlatSleep(1);
    }
    ASSERT_TRUE(PlatStreamIsPlaying());
    // Nothing was pulled yet, so the ring holds all that came before the start.
    EXPECT_GT(PlatStreamQueued(), MUSIC_RING_SIZE / 2);
    EXPECT_EQ(g_SoundMng.MusicLevel(), 100u);
}

TEST_F(MusicTest, TrackWithoutLoopPlaysOnceAndItsTailPlaysOut)
{
    MakeTrack("msc_55.wma", 4, 44100 / 4);
    ASSERT_EQ(g_AudioPlay.PlayTrack(MUSIC_TRACK_STAFF_ROLL, 0, 0, 0), 1);
    // The end: the ring stopped with nothing left in it.
    const auto pcm = PlayUntil([](const std::vector<int16_t>& got) {
        // Before the start the ring is also stopped, so without the check for received samples
        // this could end at once.
        return !got.empty() && !PlatStreamIsPlaying() && PlatStreamQueued() == 0;
    });
    EXPECT_EQ(StepOrder(pcm), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_GE(pcm.size() / 2, 44100u);
    // Up to 8192 frames, about 0.19 seconds, may follow the last step.
    EXPECT_LE(pcm.size() / 2, 44100u + 8192);
    EXPECT_NE(g_AudioPlay.GetState(), AUDIO_STATE_CLOSED);
    std::vector<int16_t> after(64);
    PlatAudioMix(after.data(), 32);
    EXPECT_EQ(after, std::vector<int16_t>(64, 0));
}

TEST_F(MusicTest, ShortTrackBelowTheThresholdStillPlaysAndLoops)
{
    // Under half a second: far less than half the ring ever arrives.
    MakeTrack("msc_54.wma", 2, 44100 / 5);
    ASSERT_EQ(g_AudioPlay.PlayTrack(MUSIC_TRACK_DECK_SELECT, 0, 0, 1), 1);
    // A pass is 2 steps of 8820 frames, 0.4 seconds, so 1.2 seconds make three passes.
    const auto pcm = PlayFrames(44100 * 6 / 5);
    EXPECT_EQ(StepOrder(pcm), (std::vector<int>{0, 1, 0, 1, 0, 1}));
}

TEST_F(MusicTest, PauseHoldsTheMusicAndResumeGoesOn)
{
    MakeTrack("msc_52.wma", 4, 44100 / 4);
    ASSERT_EQ(g_AudioPlay.PlayTrack(MUSIC_TRACK_CHARA_SELECT, 0, 0, 1), 1);
    // 13230 frames end 2205 frames into step 1, so the pause cuts that step in two. StepOrder
    // joins the halves again, while a restart from the top would put a 0 right after the 1.
    auto pcm = PlayFrames(44100 * 3 / 10);
    g_AudioPlay.Pause();
    const size_t held = PlatStreamQueued();
    std::vector<int16_t> silent(2048);
    PlatAudioMix(silent.data(), 1024);
    EXPECT_EQ(silent, std::vector<int16_t>(2048, 0));
    // A pull during the pause gives silence and takes nothing from the ring.
    EXPECT_EQ(PlatStreamQueued(), held);
    g_AudioPlay.Resume();
    const auto rest = PlayFrames(44100);
    pcm.insert(pcm.end(), rest.begin(), rest.end());
    EXPECT_EQ(StepOrder(pcm), (std::vector<int>{0, 1, 2, 3, 0}));
}

TEST_F(MusicTest, ChangingTracksStartsTheNewOneFromAFreshRing)
{
    MakeTrack("msc_51.wma", 4, 44100 / 4);
    MakeTrack("jin_02.wma", 2, 44100 / 2);
    ASSERT_EQ(g_AudioPlay.PlayTrack(MUSIC_TRACK_TITLE, 0, 0, 1), 1);
    // Half a second brings the old track to the start of step 2. The new one has only steps 0 and
    // 1, so leftovers of the old would show up as a 2.
    PlayFrames(44100 / 2);
    ASSERT_EQ(g_AudioPlay.PlayTrack(MUSIC_VOICE_BASE + 2, 0, 0, 1), 1);
    EXPECT_FALSE(PlatStreamIsPlaying());
    const auto pcm = PlayFrames(44100 * 3 / 2);
    EXPECT_EQ(StepOrder(pcm), (std::vector<int>{0, 1, 0}));
}

TEST_F(MusicTest, MissingFilesAndMusicOffAnswerZero)
{
    EXPECT_EQ(g_AudioPlay.PlayTrack(51, 0, 0, 1), 0);
    EXPECT_EQ(g_AudioPlay.GetTrack(), -1);  // only a file that exists is remembered

    MakeTrack("msc_53.wma", 1, 4410);
    g_dwOptFlags &= ~OPTFLAG_MUSIC;
    EXPECT_EQ(g_AudioPlay.PlayTrack(53, 0, 0, 1), 0);
    // With music switched off the track is still remembered, though no stream is made.
    EXPECT_EQ(g_AudioPlay.GetTrack(), 53);
    EXPECT_FALSE(PlatStreamExists());
    // Music is switched back on so that the next 0 can come only from the sound failure flag.
    g_dwOptFlags |= OPTFLAG_MUSIC;
    g_bSoundFailed = 1;
    EXPECT_EQ(g_AudioPlay.PlayTrack(53, 0, 0, 1), 0);
    EXPECT_FALSE(PlatStreamExists());
}

TEST_F(MusicTest, UndecodableFileShowsOneBoxAndLeavesThePlayerClosed)
{
    // The file exists, so the failure comes from reading its contents and not from finding it.
    std::FILE* f = std::fopen((root / "SND" / "msc_51.wma").c_str(), "wb");
    std::fputs("not music", f);
    std::fclose(f);
    EXPECT_EQ(g_AudioPlay.PlayTrack(51, 0, 0, 1), 0);
    EXPECT_EQ(boxes, (std::vector<std::string>{"ERROR"}));
    EXPECT_EQ(g_AudioPlay.GetState(), AUDIO_STATE_CLOSED);
    EXPECT_FALSE(PlatStreamExists());
}
