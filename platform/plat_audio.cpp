/*
 * Mixes static sounds and one streamed ring of bytes into 16-bit stereo frames, which the SDL
 * audio callback pulls from its own thread. Sounds are converted to the device format when they
 * are created, so mixing only scales, adds and clips. Stream data goes the other way round the
 * same lock: a writer waits for room, queues bytes, and the mixer consumes them and wakes the
 * waiters. The mixer object exists from open to close, and calls made without it fall through to a
 * silent or failing answer.
 */
#include "plat_audio.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace {

struct Sound {
    std::vector<int16_t> samples;  // interleaved stereo at the device rate
    size_t position = 0;           // in frames
    float gain = 1.0f;
    bool playing = false;
    bool loop = false;
};

// Both totals keep growing instead of wrapping, so a full ring and an empty one can be told apart.
// With a 1000-byte ring, readTotal 2300 and writeTotal 2700, 400 bytes are queued and reading goes
// on at offset 300.
struct Stream {
    std::vector<uint8_t> ring;
    uint64_t readTotal = 0;  // bytes played since the last rewind
    uint64_t writeTotal = 0;
    float gain = 1.0f;
    bool playing = false;
    bool cancelled = false;
};

struct Mixer {
    std::vector<std::unique_ptr<Sound>> sounds;  // handle n is index n - 1
    std::unique_ptr<Stream> stream;
    std::vector<int32_t> accum;
    SDL_AudioDeviceID device = 0;
};

// Guards g_mixer and everything it owns, since the device callback reads and changes the same
// state as the callers.
std::mutex g_lock;
// Signalled after a change that can end a wait: bytes consumed, the play position moved, the waits
// cancelled, or the ring replaced or freed. Writing needs no signal, because it only reduces the
// room and adds to what must drain.
std::condition_variable g_streamChanged;
std::unique_ptr<Mixer> g_mixer;
// The audio subsystem stays up from the first open until the close: taking
// it down after a failed open waits for the driver's device watch (about a
// tenth of a second with ALSA) in the middle of start-up. Main thread only.
bool g_bSubsystemUp = false;

// Call with g_lock held, and drop the pointer before releasing it. A destroyed sound's slot
// answers null just as an out-of-range handle does.
Sound* FindSound(int handle)
{
    if (!g_mixer || handle < 1 || static_cast<size_t>(handle) > g_mixer->sounds.size()) return nullptr;
    return g_mixer->sounds[handle - 1].get();
}

size_t Queued(const Stream& s) { return static_cast<size_t>(s.writeTotal - s.readTotal); }

int16_t ReadSample(const uint8_t* p, int bits)
{
    // Unsigned 8-bit silence is 128, so 128 becomes 0, 0 becomes -32768 and 255 becomes 32512.
    if (bits == 8) return static_cast<int16_t>((p[0] - 128) << 8);
    return static_cast<int16_t>(p[0] | (p[1] << 8));
}

// Converts to interleaved stereo at the device rate, by linear interpolation
// between source frames when the rates differ.
std::vector<int16_t> ToDeviceFormat(const PlatPcmFormat& f, const uint8_t* data, size_t bytes)
{
    const size_t sampleBytes = static_cast<size_t>(f.bitsPerSample / 8);
    const size_t frameBytes = sampleBytes * static_cast<size_t>(f.channels);
    // The division drops an incomplete frame at the end of the data.
    const size_t frames = bytes / frameBytes;
    std::vector<int16_t> src(frames * 2);
    for (size_t i = 0; i < frames; ++i) {
        const uint8_t* p = data + i * frameBytes;
        src[i * 2] = ReadSample(p, f.bitsPerSample);
        src[i * 2 + 1] = f.channels == 2 ? ReadSample(p + sampleBytes, f.bitsPerSample) : src[i * 2];
    }
    if (f.sampleRate == PLAT_AUDIO_RATE || frames == 0) return src;

    // 100 frames at 22050 Hz become 200. The 64-bit product keeps long sounds from overflowing
    // where size_t is 32 bits.
    const size_t outFrames = static_cast<size_t>(static_cast<uint64_t>(frames) * PLAT_AUDIO_RATE / static_cast<uint64_t>(f.sampleRate));
    std::vector<int16_t> out(outFrames * 2);
    for (size_t i = 0; i < outFrames; ++i) {
        // The source position is kept as an exact fraction, so no rounding error builds up. From
        // 22050 Hz, output frame 3 gives 66150: source frame 1 with t 0.5, halfway to frame 2.
        const uint64_t num = static_cast<uint64_t>(i) * static_cast<uint64_t>(f.sampleRate);
        const size_t j = static_cast<size_t>(num / PLAT_AUDIO_RATE);
        const double t = static_cast<double>(num % PLAT_AUDIO_RATE) / PLAT_AUDIO_RATE;
        // Past the last source frame there is nothing to blend towards, so that frame is held.
        const size_t k = std::min(j + 1, frames - 1);
        for (int c = 0; c < 2; ++c) {
            const double a = src[j * 2 + c], b = src[k * 2 + c];
            out[i * 2 + c] = static_cast<int16_t>(std::lrint(a + (b - a) * t));
        }
    }
    return out;
}

void MixSounds(Mixer& m, size_t frames)
{
    for (auto& sound : m.sounds) {
        if (!sound || !sound->playing) continue;
        Sound& s = *sound;
        const size_t total = s.samples.size() / 2;
        for (size_t i = 0; i < frames && s.playing; ++i) {
            if (s.position >= total) {
                // The test for an empty sound matters when looping: without it the position would
                // return to 0 and read a sample that is not there.
                if (!s.loop || total == 0) {
                    s.playing = false;
                    s.position = total;
                    break;
                }
                s.position = 0;
            }
            // Sums are 32 bits wide so that loud sounds together can pass the 16-bit range;
            // PlatAudioMix clips them once everything is added.
            m.accum[i * 2] += static_cast<int32_t>(std::lrint(s.samples[s.position * 2] * s.gain));
            m.accum[i * 2 + 1] += static_cast<int32_t>(std::lrint(s.samples[s.position * 2 + 1] * s.gain));
            ++s.position;
        }
    }
}

void MixStream(Stream& s, std::vector<int32_t>& accum, size_t frames)
{
    if (!s.playing) return;
    // Only whole queued frames are taken. When the queue runs short the rest of the block gets
    // nothing from the stream, which still counts as playing and carries on once more is written.
    const size_t take = std::min(frames, Queued(s) / PLAT_AUDIO_FRAME_BYTES);
    const size_t size = s.ring.size();
    for (size_t i = 0; i < take; ++i) {
        const size_t at = static_cast<size_t>(s.readTotal % size);
        int16_t lr[2];
        memcpy(lr, &s.ring[at], sizeof lr);
        accum[i * 2] += static_cast<int32_t>(std::lrint(lr[0] * s.gain));
        accum[i * 2 + 1] += static_cast<int32_t>(std::lrint(lr[1] * s.gain));
        s.readTotal += PLAT_AUDIO_FRAME_BYTES;
    }
    if (take) g_streamChanged.notify_all();
}

void DeviceCallback(void*, Uint8* stream, int len)
{
    PlatAudioMix(reinterpret_cast<int16_t*>(stream), static_cast<size_t>(len) / PLAT_AUDIO_FRAME_BYTES);
}

void WithStream(void (*action)(Stream&))
{
    std::lock_guard lock(g_lock);
    if (g_mixer && g_mixer->stream) action(*g_mixer->stream);
}

}  // namespace

bool PlatAudioOpenWithoutDevice()
{
    std::lock_guard lock(g_lock);
    if (!g_mixer) g_mixer = std::make_unique<Mixer>();
    return true;
}

bool PlatAudioOpen()
{
    // An existing mixer counts as open, including one made without a device.
    if (PlatAudioIsOpen()) return true;
    if (!g_bSubsystemUp) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
        g_bSubsystemUp = true;
    }
    SDL_AudioSpec want{};
    want.freq = PLAT_AUDIO_RATE;
    want.format = AUDIO_S16SYS;
    want.channels = PLAT_AUDIO_CHANNELS;
    want.samples = 1024;
    want.callback = DeviceCallback;
    SDL_AudioSpec have{};
    // The mixer is made before the device starts, so the callback finds it from the first pull.
    PlatAudioOpenWithoutDevice();
    // SDL converts to whatever the hardware takes, so the mixer always sees its own format.
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device == 0) {
        std::lock_guard lock(g_lock);
        // Dropping the mixer makes PlatAudioIsOpen answer false, so a later open tries the device
        // again.
        g_mixer.reset();
        return false;
    }
    {
        std::lock_guard lock(g_lock);
        g_mixer->device = device;
    }
    // SDL opens a device paused; the callback starts running from here.
    SDL_PauseAudioDevice(device, 0);
    return true;
}

void PlatAudioClose()
{
    SDL_AudioDeviceID device = 0;
    {
        std::lock_guard lock(g_lock);
        if (g_mixer) {
            device = g_mixer->device;
            // Waiting threads are released first, before the device that would have drained the
            // ring goes away.
            if (g_mixer->stream) g_mixer->stream->cancelled = true;
        }
    }
    g_streamChanged.notify_all();
    // Closing waits for a running callback, which takes the lock: not under it.
    if (device) SDL_CloseAudioDevice(device);
    if (g_bSubsystemUp) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        g_bSubsystemUp = false;
    }
    std::lock_guard lock(g_lock);
    g_mixer.reset();
}

bool PlatAudioIsOpen()
{
    std::lock_guard lock(g_lock);
    return g_mixer != nullptr;
}

void PlatAudioMix(int16_t* out, size_t frames)
{
    std::lock_guard lock(g_lock);
    if (!g_mixer) {
        memset(out, 0, frames * PLAT_AUDIO_FRAME_BYTES);
        return;
    }
    Mixer& m = *g_mixer;
    // Starts each block from silence; sounds and stream then add to it.
    m.accum.assign(frames * 2, 0);
    MixSounds(m, frames);
    if (m.stream) MixStream(*m.stream, m.accum, frames);
    for (size_t i = 0; i < frames * 2; ++i) out[i] = static_cast<int16_t>(std::clamp(m.accum[i], -32768, 32767));
}

float PlatAudioGain(int volume)
{
    if (volume <= -10000) return 0.0f;
    if (volume >= 0) return 1.0f;
    // Amplitude falls tenfold every 20 dB, which is 2000 units: -2000 gives 0.1 and -600 about
    // 0.5.
    return static_cast<float>(std::pow(10.0, volume / 2000.0));
}

int PlatSoundCreate(const PlatPcmFormat& format, const void* data, size_t bytes)
{
    // These checks must come before the conversion, which divides by the frame size and the rate.
    // Null data is accepted only with a zero length and makes an empty sound.
    if ((format.channels != 1 && format.channels != 2) || (format.bitsPerSample != 8 && format.bitsPerSample != 16) ||
        format.sampleRate < PLAT_AUDIO_RATE_MIN || format.sampleRate > PLAT_AUDIO_RATE_MAX || (!data && bytes))
        return 0;
    auto sound = std::make_unique<Sound>();
    // Converted before the lock is taken, so a long sound does not hold up the callback.
    sound->samples = ToDeviceFormat(format, static_cast<const uint8_t*>(data), bytes);
    std::lock_guard lock(g_lock);
    if (!g_mixer) return 0;
    auto& sounds = g_mixer->sounds;
    // The first free slot is reused: with handles 1 and 3 in use, the new sound gets 2.
    auto it = std::find(sounds.begin(), sounds.end(), nullptr);
    if (it == sounds.end()) it = sounds.insert(sounds.end(), nullptr);
    *it = std::move(sound);
    return static_cast<int>(it - sounds.begin()) + 1;
}

void PlatSoundDestroy(int sound)
{
    std::lock_guard lock(g_lock);
    // The slot is emptied, not erased, so the handles after it keep their meaning.
    if (FindSound(sound)) g_mixer->sounds[sound - 1].reset();
}

bool PlatSoundPlay(int sound, bool loop)
{
    std::lock_guard lock(g_lock);
    Sound* s = FindSound(sound);
    if (!s) return false;
    // A stopped sound resumes where it was; only one that reached its end starts over. On a sound
    // already playing, this changes just the loop flag.
    if (s->position >= s->samples.size() / 2) s->position = 0;
    s->playing = true;
    s->loop = loop;
    return true;
}

void PlatSoundStop(int sound)
{
    std::lock_guard lock(g_lock);
    if (Sound* s = FindSound(sound)) s->playing = false;
}

void PlatSoundRewind(int sound)
{
    std::lock_guard lock(g_lock);
    if (Sound* s = FindSound(sound)) s->position = 0;
}

bool PlatSoundIsPlaying(int sound)
{
    std::lock_guard lock(g_lock);
    const Sound* s = FindSound(sound);
    return s && s->playing;
}

void PlatSoundSetVolume(int sound, int volume)
{
    std::lock_guard lock(g_lock);
    if (Sound* s = FindSound(sound)) s->gain = PlatAudioGain(volume);
}

bool PlatStreamCreate(size_t bytes)
{
    // Rounded down to whole frames (10 becomes 8), so that a frame starting on a frame boundary
    // never straddles the end of the ring.
    bytes -= bytes % PLAT_AUDIO_FRAME_BYTES;
    if (bytes == 0) return false;
    auto stream = std::make_unique<Stream>();
    stream->ring.assign(bytes, 0);
    {
        std::lock_guard lock(g_lock);
        if (!g_mixer) return false;
        if (g_mixer->stream) g_mixer->stream->cancelled = true;
        // The new ring starts stopped, at full gain and with its waits working; nothing carries
        // over from the old one.
        g_mixer->stream = std::move(stream);
    }
    g_streamChanged.notify_all();
    return true;
}

void PlatStreamDestroy()
{
    {
        std::lock_guard lock(g_lock);
        if (g_mixer) g_mixer->stream.reset();
    }
    g_streamChanged.notify_all();
}

bool PlatStreamExists()
{
    std::lock_guard lock(g_lock);
    return g_mixer && g_mixer->stream;
}

bool PlatStreamWaitRoom(size_t bytes)
{
    std::unique_lock lock(g_lock);
    for (;;) {
        if (!g_mixer || !g_mixer->stream || g_mixer->stream->cancelled) return false;
        // Looked up again on every pass, because the ring can be replaced or freed while the wait
        // has released the lock.
        const Stream& s = *g_mixer->stream;
        // A request larger than the ring is met when the ring is empty; otherwise it could never
        // be.
        if (s.ring.size() - Queued(s) >= std::min(bytes, s.ring.size())) return true;
        g_streamChanged.wait(lock);
    }
}

size_t PlatStreamWrite(const void* data, size_t bytes)
{
    std::lock_guard lock(g_lock);
    if (!g_mixer || !g_mixer->stream) return 0;
    Stream& s = *g_mixer->stream;
    const size_t size = s.ring.size();
    const size_t n = std::min(bytes, size - Queued(s));
    if (n == 0) return 0;
    const auto* src = static_cast<const uint8_t*>(data);
    const size_t at = static_cast<size_t>(s.writeTotal % size);
    // Splits the copy at the end of the ring. With 1000 bytes, writeTotal 900 and n 300, 100 bytes
    // go to the end and 200 to the start.
    const size_t first = std::min(n, size - at);
    memcpy(&s.ring[at], src, first);
    memcpy(&s.ring[0], src + first, n - first);
    s.writeTotal += n;
    return n;
}

bool PlatStreamWaitDrained()
{
    std::unique_lock lock(g_lock);
    for (;;) {
        if (!g_mixer || !g_mixer->stream || g_mixer->stream->cancelled) return false;
        // The mixer takes whole frames, so one to three leftover bytes would never drain and must
        // not keep the caller waiting.
        if (Queued(*g_mixer->stream) < PLAT_AUDIO_FRAME_BYTES) return true;
        g_streamChanged.wait(lock);
    }
}

void PlatStreamCancelWaits()
{
    // Only the waits end: queued bytes stay, and playback continues if it was running.
    WithStream([](Stream& s) { s.cancelled = true; });
    g_streamChanged.notify_all();
}

void PlatStreamPlay()
{
    WithStream([](Stream& s) { s.playing = true; });
}

void PlatStreamStop()
{
    WithStream([](Stream& s) { s.playing = false; });
}

bool PlatStreamIsPlaying()
{
    std::lock_guard lock(g_lock);
    return g_mixer && g_mixer->stream && g_mixer->stream->playing;
}

void PlatStreamRewind()
{
    // Play state, gain and a cancellation are left as they were.
    WithStream([](Stream& s) {
        s.readTotal = 0;
        s.writeTotal = 0;
        std::fill(s.ring.begin(), s.ring.end(), 0);
    });
    g_streamChanged.notify_all();
}

uint32_t PlatStreamGetPosition()
{
    std::lock_guard lock(g_lock);
    if (!g_mixer || !g_mixer->stream) return 0;
    const Stream& s = *g_mixer->stream;
    return static_cast<uint32_t>(s.readTotal % s.ring.size());
}

void PlatStreamSetPosition(uint32_t offset)
{
    {
        std::lock_guard lock(g_lock);
        if (!g_mixer || !g_mixer->stream) return;
        Stream& s = *g_mixer->stream;
        const uint64_t size = s.ring.size();
        const uint64_t at = (offset % size) & ~uint64_t{PLAT_AUDIO_FRAME_BYTES - 1};
        // Places the offset in the lap being played, or one lap back if that is not written yet.
        // With size 1000, readTotal 2300 and writeTotal 2700, offset 100 gives 2100, while 800
        // gives 2800 and so falls back to 1800.
        uint64_t read = s.readTotal - s.readTotal % size + at;
        if (read > s.writeTotal) read = read >= size ? read - size : 0;
        // Bytes older than one ring behind the writer were overwritten.
        const uint64_t oldest = s.writeTotal > size ? s.writeTotal - size : 0;
        // The lower bound also keeps the queued count within the ring size, which the room
        // calculations subtract it from.
        s.readTotal = std::clamp(read, oldest, s.writeTotal);
    }
    g_streamChanged.notify_all();
}

size_t PlatStreamQueued()
{
    std::lock_guard lock(g_lock);
    return g_mixer && g_mixer->stream ? Queued(*g_mixer->stream) : 0;
}

void PlatStreamSetVolume(int volume)
{
    const float gain = PlatAudioGain(volume);
    std::lock_guard lock(g_lock);
    // The gain belongs to the current ring, so a volume set while there is none is not remembered.
    if (g_mixer && g_mixer->stream) g_mixer->stream->gain = gain;
}
