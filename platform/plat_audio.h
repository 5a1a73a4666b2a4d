// Sound output: one audio device at 44,100 Hz, 16-bit stereo, fed by our own
// mixer. The mixer holds static sound buffers (converted to the device format
// when they are made) and the one streaming ring that music is written into.
// Volumes are in hundredths of a decibel: 0 full, -10000 or less silence.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int PLAT_AUDIO_RATE = 44100;
constexpr int PLAT_AUDIO_CHANNELS = 2;
constexpr int PLAT_AUDIO_FRAME_BYTES = 4;
// Rates a sound may have: a file's rate far below the device's would grow
// into a buffer many times its size.
constexpr int PLAT_AUDIO_RATE_MIN = 4000;
constexpr int PLAT_AUDIO_RATE_MAX = 192000;

// PCM as a file holds it: 8-bit unsigned or 16-bit signed little-endian samples.
struct PlatPcmFormat {
    int channels;
    int sampleRate;
    int bitsPerSample;
};

// Opens the device and starts pulling from the mixer; false when there is no
// device (sound then stays off and every call below does nothing).
bool PlatAudioOpen();
// A mixer without a device: only PlatAudioMix pulls from it (tests).
bool PlatAudioOpenWithoutDevice();
// Stops the device and frees every buffer and the ring; also after an open
// that failed, which leaves the audio subsystem up until here.
void PlatAudioClose();
bool PlatAudioIsOpen();
// Mixes the next frames of everything playing into out (frames stereo pairs);
// the device pulls through this, and tests call it directly.
void PlatAudioMix(int16_t* out, size_t frames);

// The linear gain of a volume in hundredths of a decibel.
float PlatAudioGain(int volume);

// Static buffers. A handle is 1 or more; 0 means none. Creation fails for a
// format the mixer cannot convert (only PCM of 1 or 2 channels, 8 or 16 bits,
// at a rate within the bounds above).
int PlatSoundCreate(const PlatPcmFormat& format, const void* data, size_t bytes);
void PlatSoundDestroy(int sound);
bool PlatSoundPlay(int sound, bool loop);
void PlatSoundStop(int sound);
// Moves the play position back to the start.
void PlatSoundRewind(int sound);
bool PlatSoundIsPlaying(int sound);
void PlatSoundSetVolume(int sound, int volume);

// The streaming ring, in the device format. Bytes are queued behind the play
// position; the ring never plays what was not written (it is silent instead)
// and a writer never overwrites what was not played.
bool PlatStreamCreate(size_t bytes);
void PlatStreamDestroy();
bool PlatStreamExists();
// Waits until the ring can take min(bytes, ring size) more bytes; false once
// the waits were cancelled or the ring is gone.
bool PlatStreamWaitRoom(size_t bytes);
// Queues as many of the bytes as there is room for and answers that count.
size_t PlatStreamWrite(const void* data, size_t bytes);
// Waits until everything queued has been played; false once cancelled.
bool PlatStreamWaitDrained();
// Ends every wait above, now and until the ring is made again.
void PlatStreamCancelWaits();
void PlatStreamPlay();
void PlatStreamStop();
bool PlatStreamIsPlaying();
// Empties the ring: play position and write position both 0.
void PlatStreamRewind();
// The play position as a byte offset inside the ring.
uint32_t PlatStreamGetPosition();
// Moves the play position to a byte offset inside the ring, within what is queued.
void PlatStreamSetPosition(uint32_t offset);
size_t PlatStreamQueued();
void PlatStreamSetVolume(int volume);
