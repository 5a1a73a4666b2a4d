/*
 * Loads WAVE files into mixer buffers, plays them by sound number and feeds the one music stream.
 * A load turns the number into a path, has CWaveReader check the RIFF structure, and puts the
 * mixer handle into a free slot that PlaySE later finds by scanning for the number. Init has to
 * come first, since loading and making the music buffer give up without a device. The thread in
 * WriteMusic and the one in StopMusic meet through g_bMusicWriting, which is set just around each
 * copy.
 */
#include "sound.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <thread>

#include "app.h"
#include "log.h"
#include "plat_file.h"
#include "plat_msgbox.h"
#include "setting.h"

std::atomic<int> g_bMusicWriting{0};
int g_bSoundFailed = 0;
const int16_t g_sSeLevel = 70;
const int16_t g_sVoiceLevel = 70;
CSoundMng g_SoundMng;

namespace {

constexpr uint16_t kFormatPcm = 1;

// Low byte first: 24 08 00 00 gives 0x0824 = 2084. The top byte is widened to unsigned before its
// shift, as a value of 0x80 or more would run into the sign bit of an int.
uint32_t Le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// Without a device, or once a buffer could not be made, effects and music are
// off; the settings keep what the player chose, so the next run tries again.
void SoundOffForThisRun()
{
    g_bSoundFailed = 1;
    OptFlagsDisableForRun(OPTFLAG_MUSIC | OPTFLAG_SOUND);
}

}  // namespace

void SoundWaitMusicWriting()
{
    while (g_bMusicWriting.load()) std::this_thread::yield();
}

int CWaveReader::Open(const char* path)
{
    std::vector<uint8_t> file;
    if (!PlatReadWholeFile(path, file)) {
        // An earlier file's data and format must not remain readable after a failed open.
        Close();
        return -1;
    }
    return OpenBytes(std::move(file));
}

// Each failed check throws a text; the handler at the end traces it, closes the reader and answers
// -1, so a half-read header never stays behind.
int CWaveReader::OpenBytes(std::vector<uint8_t> file)
{
    Close();
    m_File = std::move(file);
    try {
        const size_t size = m_File.size();
        const uint8_t* f = m_File.data();
        if (size < 12 || memcmp(f, "RIFF", 4) != 0 || memcmp(f + 8, "WAVE", 4) != 0) ORV_THROW("!RIFF WAVE");
        // The RIFF size counts from byte 8 and so includes the four bytes of "WAVE". In a file of
        // 2084 bytes it may be at most 2076; size - 8 cannot go below zero after the check for 12
        // bytes.
        const uint32_t riffSize = Le32(f + 4);
        if (riffSize < 4 || riffSize > size - 8) ORV_THROW("!RIFF size");
        const size_t end = 8 + static_cast<size_t>(riffSize);
        bool haveFormat = false, haveData = false;
        for (size_t pos = 12; pos + 8 <= end;) {
            const uint32_t chunkSize = Le32(f + pos + 4);
            // The loop condition guarantees that end - pos - 8 is not negative; adding chunkSize
            // to pos instead could wrap where size_t has 32 bits.
            if (chunkSize > end - pos - 8) ORV_THROW("!chunk size");
            const uint8_t* body = f + pos + 8;
            if (memcmp(f + pos, "fmt ", 4) == 0 && !haveFormat) {
                if (chunkSize < 16) ORV_THROW("!fmt size");
                m_wFormatTag = Le16(body);
                m_Format.channels = Le16(body + 2);
                m_Format.sampleRate = static_cast<int>(std::min<uint32_t>(Le32(body + 4), 0x7FFFFFFF));
                const uint16_t blockAlign = Le16(body + 12);
                m_Format.bitsPerSample = Le16(body + 14);
                // Another format passes if its extension fits into the chunk, and LoadWave turns
                // it away by its tag. PCM must have whole bytes per sample and a matching block: 2
                // channels of 16 bits need 4 bytes.
                if (m_wFormatTag != kFormatPcm) {
                    if (chunkSize < 18 || 18u + Le16(body + 16) > chunkSize) ORV_THROW("!fmt extra size");
                } else if (m_Format.channels == 0 || m_Format.bitsPerSample % 8 != 0 ||
                           blockAlign != uint32_t(m_Format.channels) * uint32_t(m_Format.bitsPerSample) / 8) {
                    ORV_THROW("!fmt block");
                }
                haveFormat = true;
            } else if (memcmp(f + pos, "data", 4) == 0 && !haveData) {
                m_nDataOffset = pos + 8;
                m_dwDataSize = chunkSize;
                haveData = true;
            }
            // Chunks start at even offsets, and the pad byte is not part of the size: a chunk of 5
            // bytes advances pos by 8 + 5 + 1 = 14.
            pos += 8 + static_cast<size_t>(chunkSize) + (chunkSize & 1);
        }
        if (!haveFormat || !haveData) ORV_THROW("!fmt or data");
        return SeekData();
    } catch (const char* text) {
        ORV_TRACE_CATCH(text);
        Close();
        return -1;
    }
}

int CWaveReader::SeekData()
{
    m_dwRemain = m_dwDataSize;
    return 0;
}

uint32_t CWaveReader::Read(uint32_t n, uint8_t* buffer)
{
    n = std::min(n, m_dwRemain);
    if (n == 0) return 0;
    // The read position is derived from what remains: with 100 bytes of data and 30 remaining,
    // copying starts 70 bytes into the chunk. SeekData therefore rewinds by restoring the count
    // alone.
    memcpy(buffer, m_File.data() + m_nDataOffset + (m_dwDataSize - m_dwRemain), n);
    m_dwRemain -= n;
    return n;
}

void CWaveReader::Close()
{
    m_File.clear();
    m_Format = PlatPcmFormat{};
    m_wFormatTag = 0;
    m_nDataOffset = 0;
    m_dwDataSize = 0;
    m_dwRemain = 0;
}

int CSoundMng::Init(HWND)
{
    for (SOUNDSLOT& slot : m_Slot) slot = SOUNDSLOT{};
    m_bDevice = PlatAudioOpen();
    if (!m_bDevice) {
        SoundOffForThisRun();
        return 0;
    }
    return 1;
}

// The music stops and its writer finishes before the device closes, so no copy is under way into a
// closed stream.
void CSoundMng::Release()
{
    StopMusic();
    SoundWaitMusicWriting();
    for (SOUNDSLOT& slot : m_Slot) slot = SOUNDSLOT{};
    PlatAudioClose();
    m_bDevice = false;
}

void CSoundMng::SoundFileName(int n, char* out, size_t size)
{
    // Number 7 gives orv_007.wav, and 1003 gives jin_03.wav.
    if (n < SOUND_VOICE_BASE)
        snprintf(out, size, "%sSND\\orv_%03d.wav", g_szBasePath, n);
    else
        snprintf(out, size, "%sSND\\jin_%02d.wav", g_szBasePath, n - SOUND_VOICE_BASE);
}

int CSoundMng::LoadSE(int n, int, int left, int right)
{
    int index = -1;
    for (int i = SOUND_SLOT_LOAD_FIRST; i < SOUND_SLOT_LOAD_END; ++i) {
        if (!m_Slot[i].hBuffer) {
            index = i;
            break;
        }
    }
    if (index < 0) {
        DebugPrintf("sound se slot full\n");
        return -1;
    }
    char path[APP_MAX_PATH + 32];
    SoundFileName(n, path, sizeof path);
    SOUNDSLOT& slot = m_Slot[index];
    // The result is not passed on: after a failed load the index is still returned, but the slot
    // has no handle, so FindSlot passes over it and the next load may take it.
    LoadWave(path, slot);
    slot.nNumber = n;
    slot.sLevel = static_cast<int16_t>((left + right) / 2);
    return index;
}

int CSoundMng::LoadWave(const char* path, SOUNDSLOT& slot)
{
    if (!m_bDevice) return 0;
    CWaveReader reader;
    if (reader.Open(path) != 0) {
        DebugPrintf("Waveファイルのオープンに失敗[%s]\n", path);
        return 0;
    }
    // A file the mixer cannot play leaves its own slot empty and nothing else.
    if (reader.FormatTag() != kFormatPcm) {
        DebugPrintf("Waveファイルの形式に未対応[%s]\n", path);
        return 0;
    }
    std::vector<uint8_t> data(reader.DataSize());
    const uint32_t got = reader.Read(reader.DataSize(), data.data());
    slot.hBuffer = PlatSoundCreate(reader.Format(), data.data(), got);
    reader.Close();
    return slot.hBuffer ? 1 : 0;
}

int CSoundMng::FindSlot(int n) const
{
    for (int i = 0; i < SOUND_SLOT_COUNT; ++i)
        if (m_Slot[i].hBuffer && m_Slot[i].nNumber == n) return i;
    return -1;
}

int CSoundMng::PlaySE(int n)
{
    const int index = FindSlot(n);
    if (index < 0 || !(OptFlagsActive() & OPTFLAG_SOUND)) return 0;
    const SOUNDSLOT& slot = m_Slot[index];
    // A sound still playing is left to finish rather than restarted.
    if (PlatSoundIsPlaying(slot.hBuffer)) return -1;
    PlatSoundRewind(slot.hBuffer);
    PlatSoundSetVolume(slot.hBuffer, n >= SOUND_VOICE_BASE ? VoiceVolume(slot.sLevel) : EffectVolume(slot.sLevel));
    PlatSoundPlay(slot.hBuffer, false);
    return 1;
}

void CSoundMng::FreeSlot(int index)
{
    // The -1 of FindSlot is accepted here, which lets SoundReleaseSEList pass its answer straight
    // on.
    if (index < 0 || index >= SOUND_SLOT_COUNT) return;
    SOUNDSLOT& slot = m_Slot[index];
    if (slot.hBuffer) {
        PlatSoundStop(slot.hBuffer);
        PlatSoundDestroy(slot.hBuffer);
    }
    slot = SOUNDSLOT{};
}

int CSoundMng::EffectVolume(int level)
{
    // Level 0 needs its own case, as the formula would give -5000. Level 130 gives 130 * 70 =
    // 9100, then -900 / 2 = -450; from level 143 the cap gives 0.
    if (level == 0) return SOUND_VOLUME_SILENT;
    const int v = std::min(level * g_sSeLevel, 10000);
    return (v - 10000) >> 1;
}

int CSoundMng::VoiceVolume(int level)
{
    // Both levels count half: 100 gives 5000 + 3500 - 10000 = -1500, and 130 reaches 0. Level 0
    // gives -6500, which is not silence. Music uses this scale too.
    const int a = std::clamp(level * 50 + g_sVoiceLevel * 50, 0, 10000);
    return a - 10000;
}

int CSoundMng::CreateMusicBuffer(const PlatPcmFormat& format, uint32_t size)
{
    if (!m_bDevice) return 0;
    StopMusic();
    m_dwMusicLevel = 100;
    // The ring plays in the device's own format: the reader always delivers it.
    const bool deviceFormat = format.channels == PLAT_AUDIO_CHANNELS && format.sampleRate == PLAT_AUDIO_RATE &&
                              format.bitsPerSample == 16;
    if (!deviceFormat || !PlatStreamCreate(size)) {
        PlatMessageBox("バッファの作成に失敗", "Error", MB_OK);
        // Only music is masked, so effects go on playing.
        OptFlagsDisableForRun(OPTFLAG_MUSIC);
        return 0;
    }
    return 1;
}

void CSoundMng::WriteMusic(uint32_t count, const uint8_t* bytes)
{
    while (count > 0) {
        // The wait happens before the flag is set, so a writer waiting for room does not hold up
        // SoundWaitMusicWriting. When the wait is cancelled the rest of the bytes is dropped.
        if (!PlatStreamWaitRoom(count)) return;
        g_bMusicWriting = 1;
        const size_t n = PlatStreamWrite(bytes, count);
        g_bMusicWriting = 0;
        bytes += n;
        count -= static_cast<uint32_t>(n);
    }
}

void CSoundMng::StopMusic()
{
    if (!PlatStreamExists()) return;
    // Waiting writers are released first, then a running copy is allowed to end; only then is the
    // stream touched. The second wait covers a copy begun in between, before the stream is
    // destroyed.
    PlatStreamCancelWaits();
    SoundWaitMusicWriting();
    PlatStreamSetVolume(SOUND_VOLUME_SILENT);
    PlatStreamStop();
    PlatStreamRewind();
    SoundWaitMusicWriting();
    PlatStreamDestroy();
}

int CSoundMng::SetMusicVolume(uint32_t level)
{
    if (!PlatStreamExists()) return 0;
    m_dwMusicLevel = level;
    // The cap keeps the cast and the multiplication by 50 within an int; m_dwMusicLevel keeps the
    // level as given.
    const int volume = VoiceVolume(static_cast<int>(std::min<uint32_t>(level, 10000)));
    DebugPrintf("volume %d,%d\n", static_cast<int>(level), volume);
    PlatStreamSetVolume(volume);
    return 0;
}

bool CSoundMng::HasMusicBuffer() const { return PlatStreamExists(); }

void SoundLoadSEList(const int* list)
{
    for (; list && *list > 0; ++list) g_SoundMng.LoadSE(*list, 0, SOUND_LIST_LEVEL, SOUND_LIST_LEVEL);
}

void SoundReleaseSEList(const int* list)
{
    for (; list && *list > 0; ++list) g_SoundMng.FreeSlot(g_SoundMng.FindSlot(*list));
}
