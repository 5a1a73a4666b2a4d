// The sound manager: the audio device for the whole program, one static
// buffer per loaded sound effect or voice in numbered slots, and the one
// streaming ring that the music player writes decoded music into.
#pragma once
#include <atomic>
#include <cstdint>
#include <vector>

#include "plat_audio.h"
#include "plat_window.h"

// Sound numbers below this are effects "SND\orv_%03d.wav", from it voices
// "SND\jin_%02d.wav" with the number less this.
constexpr int SOUND_VOICE_BASE = 1000;
constexpr int SOUND_SLOT_COUNT = 1280;
// Loading takes slots from this range only.
constexpr int SOUND_SLOT_LOAD_FIRST = 500;
constexpr int SOUND_SLOT_LOAD_END = 1000;
constexpr int SOUND_LIST_LEVEL = 130;
constexpr int SOUND_VOLUME_SILENT = -10000;

// Set while the reader's thread copies into the music ring; the main thread
// waits for it to clear before it stops, rewinds or moves the ring.
extern std::atomic<int> g_bMusicWriting;
// Spins until g_bMusicWriting is clear.
void SoundWaitMusicWriting();
// The audio device or a buffer could not be made: sound is off for this run.
extern int g_bSoundFailed;
extern const int16_t g_sSeLevel;
extern const int16_t g_sVoiceLevel;

// A RIFF WAVE file, read whole; every chunk is checked to lie inside the
// RIFF chunk and the RIFF chunk inside the file.
class CWaveReader {
public:
    // 0, or -1 (and nothing held) when the file is missing or malformed.
    int Open(const char* path);
    // The same for the bytes of a file already read.
    int OpenBytes(std::vector<uint8_t> file);
    // Back to the start of the "data" chunk.
    int SeekData();
    // Copies up to n more bytes of the data chunk; answers the count.
    uint32_t Read(uint32_t n, uint8_t* buffer);
    void Close();
    const PlatPcmFormat& Format() const { return m_Format; }
    uint16_t FormatTag() const { return m_wFormatTag; }
    uint32_t DataSize() const { return m_dwDataSize; }

private:
    std::vector<uint8_t> m_File;
    PlatPcmFormat m_Format{};
    uint16_t m_wFormatTag = 0;
    size_t m_nDataOffset = 0;
    uint32_t m_dwDataSize = 0;
    uint32_t m_dwRemain = 0;  // of the data chunk, decreasing as it is read
};

struct SOUNDSLOT {
    int hBuffer;     // mixer handle, 0 when the slot is free
    int16_t sLevel;  // the mean of the levels given at load
    int32_t nNumber;
};

class CSoundMng {
public:
    int Init(HWND hWnd);
    void Release();
    // Slot index, or -1 when every loading slot is taken.
    int LoadSE(int n, int value, int left, int right);
    // 1 played, 0 not played, -1 still playing.
    int PlaySE(int n);
    void FreeSlot(int index);
    int FindSlot(int n) const;

    int CreateMusicBuffer(const PlatPcmFormat& format, uint32_t size);
    // Reader's thread: queues the bytes, waiting for room rather than
    // overwriting what has not been played.
    void WriteMusic(uint32_t count, const uint8_t* bytes);
    void StopMusic();
    int SetMusicVolume(uint32_t level);
    bool HasMusicBuffer() const;
    uint32_t MusicLevel() const { return m_dwMusicLevel; }

    static int EffectVolume(int level);
    static int VoiceVolume(int level);
    // "%sSND\orv_%03d.wav" or "%sSND\jin_%02d.wav" by the number.
    static void SoundFileName(int n, char* out, size_t size);

private:
    int LoadWave(const char* path, SOUNDSLOT& slot);

    bool m_bDevice = false;
    SOUNDSLOT m_Slot[SOUND_SLOT_COUNT] = {};
    uint32_t m_dwMusicLevel = 0;
};

extern CSoundMng g_SoundMng;

// Lists of sound numbers end at the first value of 0 or less.
void SoundLoadSEList(const int* list);
void SoundReleaseSEList(const int* list);
