/*
 * Tests the wave reader and the sound manager without a real audio device. Small helpers build
 * RIFF files byte by byte, with deliberate errors where a test needs them, and SoundTest writes
 * them to the SND folder of a temporary root. The tests then load sounds by number through
 * zero-ended lists, start them with PlaySE and pull mixed samples with PlatAudioMix, so the output
 * can be checked exactly. The manager, its slots and the option flags are global, which is why
 * tests release what they load.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "audio_fixture.h"
#include "plat_audio.h"
#include "setting.h"
#include "sound.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Low byte first, as RIFF requires: 0x12345678 becomes 78 56 34 12.
void Put32(Bytes& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Put16(Bytes& b, uint16_t v)
{
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
// A negative sizeField writes the body's true size; another value is written as given, so a header
// can lie about its length. An odd body gets a zero byte that the size does not count: 3 bytes of
// body give a 12-byte chunk whose size field says 3.
Bytes Chunk(const char* id, const Bytes& body, int64_t sizeField = -1)
{
    Bytes b(id, id + 4);
    Put32(b, sizeField < 0 ? static_cast<uint32_t>(body.size()) : static_cast<uint32_t>(sizeField));
    b.insert(b.end(), body.begin(), body.end());
    if (body.size() & 1) b.push_back(0);
    return b;
}
// The 16 bytes common to wave formats. The byte rate is derived from the block size: 44100 * 4 =
// 176400 for 16-bit stereo.
Bytes Fmt(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, uint16_t blockAlign)
{
    Bytes b;
    Put16(b, tag);
    Put16(b, channels);
    Put32(b, rate);
    Put32(b, rate * blockAlign);
    Put16(b, blockAlign);
    Put16(b, bits);
    return b;
}
Bytes Samples(std::initializer_list<int16_t> s)
{
    Bytes b;
    for (int16_t v : s) Put16(b, static_cast<uint16_t>(v));
    return b;
}
Bytes Riff(const Bytes& chunks, int64_t sizeField = -1, const char* form = "WAVE")
{
    Bytes body(form, form + 4);
    body.insert(body.end(), chunks.begin(), chunks.end());
    return Chunk("RIFF", body, sizeField);
}
Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const Bytes kPcmFmt = Fmt(1, 2, 44100, 16, 4);

class SoundTest : public SilentSoundTest {
protected:
    void WriteFile(const std::string& name, const Bytes& bytes)
    {
        std::ofstream(root / "SND" / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    // Mixes on the calling thread, so playback advances by exactly the frames asked for. Samples
    // are interleaved: frame n has its left sample at 2n and its right one at 2n + 1.
    static std::vector<int16_t> Pull(size_t frames)
    {
        std::vector<int16_t> out(frames * 2);
        PlatAudioMix(out.data(), frames);
        return out;
    }
};

}  // namespace

TEST_F(SoundTest, BrokenWaveFilesAreRefused)
{
    const Bytes data = Chunk("data", Samples({1, 2, 3, 4}));
    // Each file has one fault. The true RIFF size of the standard file is 4 for the form, 24 for
    // "fmt " and 16 for "data", so the fourth case claims 100 bytes too many. A data size of
    // 0xFFFFFFF8 plus the 8-byte chunk header wraps to 0 in 32 bits, which would slip past a
    // careless range check. The extra size case announces 40 more format bytes in a chunk that
    // ends right there, and 16-bit stereo needs a block of 4, not 3.
    const struct {
        const char* what;
        Bytes file;
    } cases[] = {
        {"empty", {}},
        {"not RIFF", Chunk("RIFX", Bytes{'W', 'A', 'V', 'E'} + Chunk("fmt ", kPcmFmt) + data)},
        {"not WAVE", Riff(Chunk("fmt ", kPcmFmt) + data, -1, "AVI ")},
        {"RIFF longer than the file", Riff(Chunk("fmt ", kPcmFmt) + data, 4 + 24 + 16 + 100)},
        {"RIFF size too small for its form", Riff({}, 2)},
        {"data longer than RIFF", Riff(Chunk("fmt ", kPcmFmt) + Chunk("data", Samples({1, 2}), 4000))},
        {"data size near 4 GiB", Riff(Chunk("fmt ", kPcmFmt) + Chunk("data", Samples({1, 2}), 0xFFFFFFF8))},
        {"fmt shorter than 16", Riff(Chunk("fmt ", Bytes(kPcmFmt.begin(), kPcmFmt.begin() + 14)) + data)},
        {"fmt longer than RIFF", Riff(Chunk("fmt ", kPcmFmt, 400) + data)},
        {"no fmt", Riff(data)},
        {"no data", Riff(Chunk("fmt ", kPcmFmt))},
        {"extra size beyond fmt", Riff(Chunk("fmt ", Fmt(2, 2, 44100, 4, 2048) + Bytes{40, 0}) + data)},
        {"block align of no PCM", Riff(Chunk("fmt ", Fmt(1, 2, 44100, 16, 3)) + data)},
        {"no channels", Riff(Chunk("fmt ", Fmt(1, 0, 44100, 16, 0)) + data)},
    };
    for (const auto& c : cases) {
        WriteFile("bad.wav", c.file);
        CWaveReader reader;
        EXPECT_EQ(reader.Open("SND\\bad.wav"), -1) << c.what;
        // A refused file must also leave no data size behind that a caller could use to allocate
        // or read.
        EXPECT_EQ(reader.DataSize(), 0u) << c.what;
    }
}

TEST_F(SoundTest, ReadsTheDataChunkPastOtherChunks)
{
    // An odd-sized chunk before "fmt " is padded to an even size.
    WriteFile("ok.wav", Riff(Chunk("LIST", Bytes{1, 2, 3}) + Chunk("fmt ", kPcmFmt) + Chunk("data", Samples({7, 8, 9, 10}))));
    CWaveReader reader;
    // The path differs in case from the file on disk and uses a backslash, as the game's paths do.
    ASSERT_EQ(reader.Open("snd\\OK.WAV"), 0);
    EXPECT_EQ(reader.Format().channels, 2);
    EXPECT_EQ(reader.Format().sampleRate, 44100);
    EXPECT_EQ(reader.Format().bitsPerSample, 16);
    ASSERT_EQ(reader.DataSize(), 8u);
    uint8_t buf[16] = {};
    // The data is 07 00 08 00 09 00 0A 00. The second read asks for 6 bytes but gets the 2 that
    // are left, so buf[6] is the low byte of the sample 10.
    EXPECT_EQ(reader.Read(6, buf), 6u);
    EXPECT_EQ(reader.Read(6, buf + 6), 2u);
    EXPECT_EQ(buf[0], 7);
    EXPECT_EQ(buf[6], 10);
    // SeekData goes back to the start of the samples, and a read of 100 is again cut to the 8
    // bytes of the chunk.
    reader.SeekData();
    EXPECT_EQ(reader.Read(100, buf), 8u);
}

TEST_F(SoundTest, VolumesInHundredthsOfADecibel)
{
    // Results stay between -10000 and 0. For voices one level is worth 50: 100 lies 30 below 130,
    // which gives -1500, and -500 would fall far below the floor.
    EXPECT_EQ(CSoundMng::EffectVolume(130), -450);
    EXPECT_EQ(CSoundMng::EffectVolume(0), -10000);
    EXPECT_EQ(CSoundMng::EffectVolume(500), 0);
    EXPECT_EQ(CSoundMng::VoiceVolume(130), 0);
    EXPECT_EQ(CSoundMng::VoiceVolume(100), -1500);
    EXPECT_EQ(CSoundMng::VoiceVolume(-500), -10000);
}

TEST_F(SoundTest, LoadsPlaysAndReleasesByNumber)
{
    WriteFile("orv_006.wav", Riff(Chunk("fmt ", kPcmFmt) + Chunk("data", Samples({10000, -10000, 10000, -10000}))));
    WriteFile("jin_03.wav", Riff(Chunk("fmt ", kPcmFmt) + Chunk("data", Samples({20000, 20000}))));
    // Number 6 reads orv_006.wav and 1003 reads jin_03.wav. A number listed twice takes two slots,
    // so each load needs its own release.
    const int twice[] = {6, 6, 1003, 0, 9};
    SoundLoadSEList(twice);
    const int first = g_SoundMng.FindSlot(6);
    EXPECT_EQ(first, SOUND_SLOT_LOAD_FIRST);
    EXPECT_GE(g_SoundMng.FindSlot(1003), 0);

    // An effect at level 130 plays at -4.5 dB, a voice at full volume.
    EXPECT_EQ(g_SoundMng.PlaySE(6), 1);
    EXPECT_EQ(g_SoundMng.PlaySE(6), -1);  // still playing: not restarted
    EXPECT_EQ(g_SoundMng.PlaySE(1003), 1);
    // The voice lasts one frame and the effect two. Frame 0 holds both, 5957 + 20000 = 25957;
    // frame 1 holds the effect alone; frame 2 is silent. The factor 0.5957 is 10^(-4.5/20).
    const auto out = Pull(3);
    EXPECT_NEAR(out[0], 10000 * 0.5957 + 20000, 2);
    EXPECT_NEAR(out[3], -10000 * 0.5957, 2);
    EXPECT_EQ(out[4], 0);

    // The list ended at 0: the 9 after it was never asked for.
    EXPECT_LT(g_SoundMng.FindSlot(9), 0);
    // A negative number ends a list just as 0 does, so 1003 stays loaded. Each entry frees one
    // copy, so the second call is needed to remove the last 6.
    const int one[] = {6, -1, 1003};
    SoundReleaseSEList(one);
    EXPECT_EQ(g_SoundMng.FindSlot(6), first + 1);  // the second copy remains
    EXPECT_GE(g_SoundMng.FindSlot(1003), 0);
    SoundReleaseSEList(one);
    EXPECT_LT(g_SoundMng.FindSlot(6), 0);
    EXPECT_EQ(g_SoundMng.PlaySE(6), 0);
}

TEST_F(SoundTest, EffectsOffStillLoadButNeverPlay)
{
    WriteFile("orv_007.wav", Riff(Chunk("fmt ", kPcmFmt) + Chunk("data", Samples({1, 1}))));
    // The flag is cleared after Init, so the device is open and the setting alone keeps PlaySE
    // from starting the sound.
    g_dwOptFlags &= ~OPTFLAG_SOUND;
    const int list[] = {7, 0};
    SoundLoadSEList(list);
    EXPECT_GE(g_SoundMng.FindSlot(7), 0);
    EXPECT_EQ(g_SoundMng.PlaySE(7), 0);
    EXPECT_EQ(Pull(1), (std::vector<int16_t>{0, 0}));
    SoundReleaseSEList(list);
}

TEST_F(SoundTest, AFileThatCannotLoadLeavesOnlyItsSlotEmpty)
{
    // Missing, broken and an unplayable format (ADPCM): each slot stays empty,
    // and sound stays on for the rest.
    WriteFile("orv_002.wav", Bytes{'R', 'I', 'F', 'F'});
    WriteFile("orv_003.wav", Riff(Chunk("fmt ", Fmt(2, 2, 44100, 4, 2048) + Bytes{0, 0}) + Chunk("data", Bytes(64, 0))));
    WriteFile("orv_004.wav", Riff(Chunk("fmt ", kPcmFmt) + Chunk("data", Samples({5, 5}))));
    const int list[] = {1, 2, 3, 4, 0};
    SoundLoadSEList(list);
    for (int n : {1, 2, 3}) {
        EXPECT_LT(g_SoundMng.FindSlot(n), 0) << n;
        EXPECT_EQ(g_SoundMng.PlaySE(n), 0) << n;
    }
    EXPECT_EQ(g_SoundMng.PlaySE(4), 1);
    // A bad file is not a device failure: neither the failure flag nor the run's mask may change.
    EXPECT_EQ(g_bSoundFailed, 0);
    EXPECT_EQ(OptFlagsActive() & (OPTFLAG_MUSIC | OPTFLAG_SOUND), OPTFLAG_MUSIC | OPTFLAG_SOUND);
    SoundReleaseSEList(list);
}

TEST_F(SoundTest, SlotsRunOutAtFiveHundred)
{
    WriteFile("orv_001.wav", Riff(Chunk("fmt ", kPcmFmt) + Chunk("data", Samples({1, 1}))));
    // One entry for each loadable slot, all for the same file, then the 0 that ends the list. The
    // next load finds no free slot and returns -1; once the list is released, loading starts again
    // at the first slot.
    std::vector<int> list(SOUND_SLOT_LOAD_END - SOUND_SLOT_LOAD_FIRST, 1);
    list.push_back(0);
    SoundLoadSEList(list.data());
    EXPECT_EQ(g_SoundMng.LoadSE(1, 0, 130, 130), -1);
    SoundReleaseSEList(list.data());
    EXPECT_EQ(g_SoundMng.LoadSE(1, 0, 130, 130), SOUND_SLOT_LOAD_FIRST);
    g_SoundMng.FreeSlot(SOUND_SLOT_LOAD_FIRST);
}

TEST_F(SoundTest, NoAudioDeviceTurnsSoundOffForThisRunOnly)
{
    WriteFile("orv_006.wav", Riff(Chunk("fmt ", kPcmFmt) + Chunk("data", Samples({1, 1}))));
    // The fixture has already opened sound without a device, so that must be closed before Init
    // can try a real driver.
    g_SoundMng.Release();
    // A driver that does not exist: opening the device fails as it does on a machine without sound.
    const std::string driver = getenv("SDL_AUDIODRIVER") ? getenv("SDL_AUDIODRIVER") : "";
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    const int ok = g_SoundMng.Init(nullptr);
    // The variable is restored before the assertion below, because a failed ASSERT leaves the test
    // at once and later tests would inherit the bad driver name.
    if (driver.empty())
        unsetenv("SDL_AUDIODRIVER");
    else
        setenv("SDL_AUDIODRIVER", driver.c_str(), 1);
    ASSERT_EQ(ok, 0);
    EXPECT_EQ(g_bSoundFailed, 1);
    EXPECT_EQ(OptFlagsActive() & (OPTFLAG_MUSIC | OPTFLAG_SOUND), 0u);

    const int list[] = {6, 0};
    // Loading, playing and releasing must remain callable with no device; PlaySE just reports 0.
    SoundLoadSEList(list);
    EXPECT_EQ(g_SoundMng.PlaySE(6), 0);
    SoundReleaseSEList(list);

    // What shutdown writes back is the player's choice, untouched.
    EXPECT_EQ(g_dwOptFlags, 6u);
    g_Setting.Init("sound_test");
    g_Setting.SetInt("ORV", "001", static_cast<int32_t>(g_dwOptFlags));
    EXPECT_EQ(g_Setting.GetInt("ORV", "001", 0), 6);
    // The next run tries the device again.
    OptFlagsResetRun();
    // Resetting the mask is paired here with clearing the failure flag, which together stand for a
    // new start of the program. Init then succeeds, leaving a working manager for TearDown to
    // release.
    g_bSoundFailed = 0;
    ASSERT_TRUE(PlatAudioOpenWithoutDevice());
    EXPECT_EQ(g_SoundMng.Init(nullptr), 1);
}
