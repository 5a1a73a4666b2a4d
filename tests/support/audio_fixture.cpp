/*
 * Supplies test tones, ways to measure them and the fixtures for sound and music tests.
 * MakeSteppedTone gives each segment its own loudness, and StepsOf turns mixed output back into
 * segment numbers, so a test can tell which part of a piece was heard. SilentSoundTest sets up a
 * temporary root and the sound manager without a device; MusicPlayerTest adds the music player and
 * records message boxes. Both undo their setup in reverse order.
 */
#include "audio_fixture.h"

#include <cmath>
#include <cstdio>
#include <unistd.h>

#include "app.h"
#include "music.h"
#include "plat_audio.h"
#include "plat_file.h"
#include "plat_msgbox.h"
#include "plat_wma_encode.h"
#include "setting.h"
#include "sound.h"

std::vector<int16_t> MakeSteppedTone(int segments, size_t segmentFrames, int sampleRate)
{
    std::vector<int16_t> pcm(static_cast<size_t>(segments) * segmentFrames * 2);
    for (size_t i = 0; i < pcm.size() / 2; ++i) {
        // Segment 0 has amplitude 2000, segment 1 has 4000 and so on. Sixteen segments reach
        // 32000; a seventeenth would no longer fit in 16 bits.
        const double amplitude = 2000.0 * static_cast<double>(i / segmentFrames + 1);
        const auto v = static_cast<int16_t>(amplitude * std::sin(2 * M_PI * 440 * static_cast<double>(i) / sampleRate));
        pcm[i * 2] = v;
        pcm[i * 2 + 1] = v;
    }
    return pcm;
}

bool WriteSteppedWma(const std::string& realPath, int segments, size_t segmentFrames, int sampleRate)
{
    const auto pcm = MakeSteppedTone(segments, segmentFrames, sampleRate);
    return PlatEncodeWma(realPath.c_str(), pcm.data(), pcm.size() / 2, sampleRate, 128000);
}

// Positions count frames, and from + count must lie within the buffer. A count of 0 gives 0
// instead of a division by zero.
double LeftRms(const std::vector<int16_t>& stereo, size_t from, size_t count)
{
    double sum = 0;
    for (size_t i = from; i < from + count; ++i) sum += static_cast<double>(stereo[i * 2]) * stereo[i * 2];
    return count ? std::sqrt(sum / static_cast<double>(count)) : 0.0;
}

// Gives one number per full window, dropping a shorter rest at the end. windowFrames must not be
// 0, or the loop would never advance.
std::vector<int> StepsOf(const std::vector<int16_t>& stereo, size_t windowFrames, double gain)
{
    std::vector<int> steps;
    const double stepRms = gain * 2000.0 / std::sqrt(2.0);
    for (size_t at = 0; at + windowFrames <= stereo.size() / 2; at += windowFrames) {
        const double rms = LeftRms(stereo, at, windowFrames);
        // A sine of amplitude 2000 has an RMS of about 1414. At gain 1 a window of 2828 is two
        // steps, so segment 1; below 707 it counts as silence, -1.
        steps.push_back(rms < stepRms / 2 ? -1 : static_cast<int>(std::lround(rms / stepRms)) - 1);
    }
    return steps;
}

void SilentSoundTest::SetUp()
{
    root = std::filesystem::temp_directory_path() / ("orv_sound_" + std::to_string(getpid()));
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "SND");
    PlatSetProgramFolder(root.c_str());
    snprintf(g_szBasePath, sizeof g_szBasePath, "%s/", root.c_str());
    m_dwSavedFlags = g_dwOptFlags;
    g_dwOptFlags = 6;
    OptFlagsResetRun();
    g_bSoundFailed = 0;
    // The silent output must be opened before Init, which would otherwise go looking for a real
    // device.
    ASSERT_TRUE(PlatAudioOpenWithoutDevice());
    ASSERT_EQ(g_SoundMng.Init(nullptr), 1);
}

void SilentSoundTest::TearDown()
{
    g_SoundMng.Release();
    g_dwOptFlags = m_dwSavedFlags;
    OptFlagsResetRun();
    std::filesystem::remove_all(root);
}

// Static because the hook is a lambda without captures and has no fixture object to reach.
std::vector<std::string> MusicPlayerTest::boxes;

void MusicPlayerTest::SetUp()
{
    SilentSoundTest::SetUp();
    // A failed ASSERT in the base SetUp leaves just that function, so the failure has to be
    // checked here before the player is started.
    if (HasFatalFailure()) return;
    boxes.clear();
    PlatSetMessageBoxHook([](const char* text, const char*, int) { boxes.emplace_back(text); });
    ASSERT_EQ(g_AudioPlay.Init(), 1);
}

void MusicPlayerTest::TearDown()
{
    g_AudioPlay.Exit();
    PlatSetMessageBoxHook(nullptr);
    SilentSoundTest::TearDown();
}
