// Reads WMA music on its own thread, shaped like an asynchronous media reader:
// the caller opens a file, starts it at a position, and receives status events
// and decoded samples through callbacks on the reader's thread. The samples
// are always 44,100 Hz 16-bit stereo, whatever the file holds.
#pragma once
#include <cstdint>
#include <memory>

#include "plat_audio.h"

// Results: 0 success, negative failure.
constexpr int PLATWMA_OK = 0;
constexpr int PLATWMA_E_FAIL = -1;
constexpr int PLATWMA_E_INVALIDARG = -2;
constexpr int PLATWMA_E_UNEXPECTED = -3;
// The decoder's libraries could not be loaded: no file can be read.
constexpr int PLATWMA_E_NO_DECODER = -4;

// Status events, numbered as the game's player knows them.
enum PlatWmaStatus : int {
    PLATWMA_ERROR = 0,    // nothing could be decoded since the last start
    PLATWMA_EOF = 4,      // every sample since the last start was delivered
    PLATWMA_STARTED = 11,
};

// The decoder's library (or function) that could not be loaded, after an
// open answered PLATWMA_E_NO_DECODER.
const char* PlatWmaMissingLibrary();
// Tests: the decoder's libraries under other names (avutil, swresample,
// avcodec, avformat), set before music is first read or written.
void PlatWmaSetLibraryNames(const char* avutil, const char* swresample, const char* avcodec, const char* avformat);

class PlatWmaCallback {
public:
    virtual ~PlatWmaCallback() = default;
    virtual void OnStatus(PlatWmaStatus status, int result) = 0;
    // time and duration in 100-nanosecond units; bytes of output's format.
    virtual int OnSample(uint32_t output, int64_t time, int64_t duration, const uint8_t* bytes, uint32_t length) = 0;
};

class PlatWmaReader {
public:
    PlatWmaReader();
    ~PlatWmaReader();
    PlatWmaReader(const PlatWmaReader&) = delete;
    PlatWmaReader& operator=(const PlatWmaReader&) = delete;

    // Opens a data path (Shift-JIS) and starts the reader's thread, which
    // waits for Start; answers once the file is open and its decoder ready.
    int Open(const char* path, PlatWmaCallback* callback);
    // Stops and joins the reader's thread and closes the file. Must not be
    // called from the reader's own thread (its callbacks).
    int Close();
    int GetOutputCount(uint32_t& count) const;
    int GetOutputFormat(uint32_t output, PlatPcmFormat& format) const;
    // These three may also be called from the callbacks; they take effect
    // once the callback returns.
    int Start(int64_t position);
    int Pause();
    int Resume();

private:
    struct Impl;
    std::unique_ptr<Impl> m_pImpl;
};
