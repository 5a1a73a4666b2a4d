#include "music.h"

#include <cstdio>
#include <thread>

#include "app.h"
#include "log.h"
#include "plat_file.h"
#include "plat_msgbox.h"
#include "setting.h"
#include "sound.h"

std::atomic<int> g_bReaderCall{0};
CAudioPlay g_AudioPlay;

namespace {

constexpr int64_t kStarted = INT64_MIN;
constexpr char kBoxCaption[] = "WM Audio Player Sample";

void WaitReaderCall()
{
    while (g_bReaderCall.load()) std::this_thread::yield();
}

// Without the decoder's libraries the game goes on without music: the log
// names what is missing once, as it does a missing file, and no box is shown.
void LogNoDecoder()
{
    static std::atomic<bool> logged{false};
    if (logged.exchange(true)) return;
    char text[200];
    snprintf(text, sizeof text, "[%s] が見つかりません。\n", PlatWmaMissingLibrary());
    AppLogWrite(text, 1);
}

void ShowFailure(const char* text, int result)
{
    char message[128];
    snprintf(message, sizeof message, "%s (hr=0x%08x)", text, static_cast<unsigned>(result));
    PlatMessageBox(message, kBoxCaption, MB_OK);
}

}  // namespace

void CAudioPlay::MusicFileName(int n, char* out, size_t size)
{
    if (n < MUSIC_VOICE_BASE)
        snprintf(out, size, "%sSND\\msc_%02d.wma", g_szBasePath, n);
    else
        snprintf(out, size, "%sSND\\jin_%02d.wma", g_szBasePath, n - MUSIC_VOICE_BASE);
}

int CAudioPlay::Init()
{
    m_pReader = std::make_unique<PlatWmaReader>();
    m_nTrack = -1;
    m_nState = AUDIO_STATE_CLOSED;
    m_bLoop = 1;
    return 1;
}

void CAudioPlay::Exit()
{
    Close();
    WaitReaderCall();
    m_pReader.reset();
}

int CAudioPlay::PlayTrack(int n, uint32_t loopLow, uint32_t loopHigh, int loopFlag)
{
    char name[APP_MAX_PATH + 32];
    MusicFileName(n, name, sizeof name);
    FILE* file = PlatFopen(name, "rb");
    if (!file) return 0;
    fclose(file);
    m_nTrack = n;
    if (!(OptFlagsActive() & OPTFLAG_MUSIC) || g_bSoundFailed) return 0;
    Close();
    // The reader's thread reads these at the end of the file, which may come
    // before the open returns.
    m_llLoopPosition = static_cast<int64_t>((static_cast<uint64_t>(loopHigh) << 32) | loopLow);
    m_bLoop = loopFlag;
    m_nState = AUDIO_STATE_START_REQUESTED;
    if (Open(name) < 0) {
        m_nState = AUDIO_STATE_CLOSED;
        return 0;
    }
    return 1;
}

int CAudioPlay::Open(const char* name)
{
    if (!name) return PLATWMA_E_INVALIDARG;
    if (!m_pReader) return PLATWMA_E_UNEXPECTED;
    const char* text = nullptr;
    g_bReaderCall = 1;
    int result = m_pReader->Open(name, this);
    if (result == PLATWMA_E_NO_DECODER) {
        g_bReaderCall = 0;
        LogNoDecoder();
        return result;
    }
    if (result < 0) {
        text = "Could not open the specified file";
    } else {
        result = GetAudioOutput();
        if (result >= 0) {
            result = Start(0);
            if (result < 0) text = "Could not start Reader";
        }
    }
    g_bReaderCall = 0;
    if (text) {
        Close();
        PlatMessageBox("ERROR", "", MB_OK);
    } else if (result < 0) {
        Close();
    }
    return result;
}

int CAudioPlay::GetAudioOutput()
{
    uint32_t count = 0;
    int result = m_pReader->GetOutputCount(count);
    if (result < 0) {
        ShowFailure("Could not get output count", result);
        return result;
    }
    // The reader has one output, and it carries the audio.
    if (count == 0) {
        ShowFailure("Could not get audio stream in the specified file", PLATWMA_E_UNEXPECTED);
        return PLATWMA_E_UNEXPECTED;
    }
    result = m_pReader->GetOutputFormat(0, m_Format);
    if (result < 0) {
        ShowFailure("Could not get output props", result);
        return result;
    }
    m_dwOutput = 0;
    return PLATWMA_OK;
}

int CAudioPlay::Start(int64_t position)
{
    SoundWaitMusicWriting();
    if (g_SoundMng.HasMusicBuffer()) {
        PlatStreamStop();
        m_dwKeptPosition = 0;
        PlatStreamRewind();
    } else {
        g_SoundMng.CreateMusicBuffer(m_Format, MUSIC_RING_SIZE);
    }
    m_llReceived = 0;
    if (!m_pReader) return PLATWMA_E_FAIL;
    m_bEnded = false;
    g_SoundMng.SetMusicVolume(MUSIC_LEVEL);
    return m_pReader->Start(position);
}

int CAudioPlay::OnSample(uint32_t output, int64_t, int64_t, const uint8_t* bytes, uint32_t length)
{
    if (output != m_dwOutput) return 0;
    g_SoundMng.WriteMusic(length, bytes);
    ++m_qwSamples;
    m_llReceived += length;
    return 0;
}

void CAudioPlay::StartCheck()
{
    int64_t received = m_llReceived.load();
    const bool ready = received > static_cast<int64_t>(MUSIC_RING_SIZE / 2) || (m_bEnded && received > 0);
    if (!ready || !g_SoundMng.HasMusicBuffer()) return;
    // Only one start per fill, even when the reader starts over meanwhile.
    if (!m_llReceived.compare_exchange_strong(received, kStarted)) return;
    SoundWaitMusicWriting();
    PlatStreamSetPosition(m_dwKeptPosition);
    PlatStreamPlay();
}

void CAudioPlay::OnStatus(PlatWmaStatus status, int)
{
    switch (status) {
    case PLATWMA_STARTED:
        SetState(AUDIO_STATE_PLAYING);
        break;
    case PLATWMA_EOF:
        // The tail still in the ring plays out first; a close ends the wait.
        m_bEnded = true;
        if (g_SoundMng.HasMusicBuffer() && !PlatStreamWaitDrained()) break;
        // Without a ring a loop would only decode into nothing, as fast as it can.
        if (m_bLoop && g_SoundMng.HasMusicBuffer()) {
            Start(m_llLoopPosition);
            SetState(AUDIO_STATE_START_REQUESTED);
        } else {
            Pause();
        }
        break;
    case PLATWMA_ERROR:
        if (m_qwSamples.load() == 0) {
            SoundWaitMusicWriting();
            PlatStreamStop();
            m_dwKeptPosition = PlatStreamGetPosition();
            SetState(AUDIO_STATE_STOPPED);
        }
        break;
    }
}

void CAudioPlay::SetState(int code)
{
    if (code <= 11) m_nState = code;
}

int CAudioPlay::Pause()
{
    if (g_SoundMng.HasMusicBuffer()) {
        PlatStreamStop();
        m_dwKeptPosition = PlatStreamGetPosition();
    }
    return m_pReader ? m_pReader->Pause() : PLATWMA_E_FAIL;
}

int CAudioPlay::Resume()
{
    if (g_SoundMng.HasMusicBuffer()) {
        PlatStreamSetPosition(m_dwKeptPosition);
        PlatStreamPlay();
    }
    return m_pReader ? m_pReader->Resume() : PLATWMA_E_FAIL;
}

int CAudioPlay::Close()
{
    WaitReaderCall();
    if (m_pReader) {
        // A writer waiting for room, or the end of the file waiting for the
        // tail, lets go so that the reader's thread can be joined.
        PlatStreamCancelWaits();
        g_bReaderCall = 1;
        m_pReader->Close();
        g_bReaderCall = 0;
    }
    m_nState = AUDIO_STATE_CLOSED;
    m_qwSamples = 0;
    m_llReceived = 0;
    m_bEnded = false;
    g_SoundMng.StopMusic();
    return 0;
}

void AudioStartCheck() { g_AudioPlay.StartCheck(); }
