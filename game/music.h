// The music player: one WMA file at a time, decoded on the reader's own
// thread into the sound manager's music ring, looping from a given position.
// The main thread starts the ring once half of it is filled.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>

#include "plat_wma_reader.h"

// Tracks below this are "SND\msc_%02d.wma", from it "SND\jin_%02d.wma" with the number less this.
constexpr int MUSIC_VOICE_BASE = 1000;
constexpr int MUSIC_TRACK_TITLE = 51;
constexpr int MUSIC_TRACK_CHARA_SELECT = 52;
constexpr int MUSIC_TRACK_MATCH = 53;
constexpr int MUSIC_TRACK_DECK_SELECT = 54;
constexpr int MUSIC_TRACK_STAFF_ROLL = 55;
constexpr uint32_t MUSIC_RING_SIZE = 327680;
constexpr int MUSIC_LEVEL = 100;

// Player states.
constexpr int AUDIO_STATE_CLOSED = 0;
constexpr int AUDIO_STATE_STOPPED = 1;
constexpr int AUDIO_STATE_PLAYING = 3;
constexpr int AUDIO_STATE_START_REQUESTED = 4;

// Set while the main thread is inside a call into the reader.
extern std::atomic<int> g_bReaderCall;

class CAudioPlay : public PlatWmaCallback {
public:
    int Init();
    void Exit();
    // 1 when the track was taken up (also when its file then failed to open),
    // 0 when the file is missing or music is off.
    int PlayTrack(int n, uint32_t loopLow, uint32_t loopHigh, int loopFlag);
    int Close();
    // After every frame: starts the ring once half of it is filled.
    void StartCheck();
    // Holds the ring and the reader where they are, and goes on from there.
    int Pause();
    int Resume();

    void OnStatus(PlatWmaStatus status, int result) override;
    int OnSample(uint32_t output, int64_t time, int64_t duration, const uint8_t* bytes, uint32_t length) override;

    int GetState() const { return m_nState.load(); }
    int GetTrack() const { return m_nTrack; }

    // "%sSND\msc_%02d.wma" or "%sSND\jin_%02d.wma" by the track number.
    static void MusicFileName(int n, char* out, size_t size);

private:
    int Open(const char* name);
    int GetAudioOutput();
    int Start(int64_t position);
    void SetState(int code);

    int32_t m_nTrack = -1;
    // Bytes received since the last start; kStarted once the ring plays, so
    // the start check stays quiet until the next start.
    std::atomic<int64_t> m_llReceived{0};
    std::atomic<uint32_t> m_dwKeptPosition{0};
    std::unique_ptr<PlatWmaReader> m_pReader;
    std::atomic<uint64_t> m_qwSamples{0};
    uint32_t m_dwOutput = 0;
    std::atomic<int> m_nState{AUDIO_STATE_CLOSED};
    PlatPcmFormat m_Format{};
    std::atomic<int64_t> m_llLoopPosition{0};
    std::atomic<int> m_bLoop{1};
    // The file has ended: the start check then starts a ring that holds less
    // than half, so a short tail still plays out.
    std::atomic<bool> m_bEnded{false};
};

extern CAudioPlay g_AudioPlay;

void AudioStartCheck();
