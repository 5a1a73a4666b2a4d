/*
 * Decodes a music file on a thread of its own and hands the sound, resampled to 16-bit stereo at
 * PLAT_AUDIO_RATE, to a callback block by block. Open prepares the decoder and starts the thread;
 * Start, Pause and Resume only queue commands, which the thread applies in order between packets.
 * DecodeStep reads a packet, ReceiveFrames collects its frames, and Deliver resamples, trims and
 * passes them on. One mutex guards the queue and the running and quit flags, while the decoder's
 * state belongs to the thread until Close has joined it.
 */
#include "plat_wma_reader.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "plat_ffmpeg.h"
#include "plat_file.h"

namespace {

// Valid only once PlatFfmpegLoad has succeeded; Open checks that before its first use.
const PlatFfmpeg& Ff() { return *PlatFfmpegLoad(); }

constexpr int64_t kUnitsPerSecond = 10'000'000;  // 100-nanosecond units

struct Command {
    enum Kind { Start, Pause, Resume } kind;
    // In 100-nanosecond units from the file's first frame. Only Start uses it.
    int64_t position;
};

}  // namespace

struct PlatWmaReader::Impl {
    // Touched by the reader's thread only, once it runs.
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    SwrContext* resampler = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int streamIndex = -1;
    std::string realPath;
    std::vector<uint8_t> pcm;
    int64_t skipUntil = 0;      // drop samples before this time after a start
    int64_t deliveredFrames = 0;  // since the last start
    // Time stamp of the file's first frame, in 100-nanosecond units. If it is 31,000,000, a frame
    // stamped 36,000,000 lies half a second into the music. It is kept when Seek reopens the same
    // file and reset by Open.
    int64_t firstPts = AV_NOPTS_VALUE;
    // Lets a start straight after opening go ahead without opening the file a second time.
    bool readSinceOpen = false;
    PlatWmaCallback* callback = nullptr;
    bool open = false;  // the main thread's view: a file is open

    std::mutex lock;
    std::condition_variable wake;
    std::deque<Command> commands;
    bool running = false;
    bool quit = false;
    std::thread thread;

    // The thread must have been joined by now, which PlatWmaReader's destructor ensures by calling
    // Close.
    ~Impl() { FreeCodec(); }

    void FreeCodec()
    {
        // Nothing was made when the libraries could not be loaded.
        if (!format && !codec && !resampler && !packet && !frame) return;
        // These calls accept null and clear the pointer they are given, so a half-finished
        // OpenCodec can be undone and a second FreeCodec does nothing.
        Ff().av_frame_free(&frame);
        Ff().av_packet_free(&packet);
        Ff().swr_free(&resampler);
        Ff().avcodec_free_context(&codec);
        Ff().avformat_close_input(&format);
    }

    // On failure, whatever was already made stays in the fields until FreeCodec releases it.
    int OpenCodec()
    {
        if (Ff().avformat_open_input(&format, realPath.c_str(), nullptr, nullptr) < 0) return PLATWMA_E_FAIL;
        if (Ff().avformat_find_stream_info(format, nullptr) < 0) return PLATWMA_E_FAIL;
        const AVCodec* decoder = nullptr;
        streamIndex = Ff().av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
        if (streamIndex < 0 || !decoder) return PLATWMA_E_UNEXPECTED;
        codec = Ff().avcodec_alloc_context3(decoder);
        if (!codec) return PLATWMA_E_FAIL;
        if (Ff().avcodec_parameters_to_context(codec, format->streams[streamIndex]->codecpar) < 0) return PLATWMA_E_FAIL;
        // Gives the decoder the unit of the packets' time stamps; it has to be known before the
        // codec is opened.
        codec->pkt_timebase = format->streams[streamIndex]->time_base;
        if (Ff().avcodec_open2(codec, decoder, nullptr) < 0) return PLATWMA_E_FAIL;
        packet = Ff().av_packet_alloc();
        frame = Ff().av_frame_alloc();
        if (!packet || !frame) return PLATWMA_E_FAIL;
        return MakeResampler();
    }

    int MakeResampler()
    {
        Ff().swr_free(&resampler);
        AVChannelLayout in{};
        // The resampler needs a definite speaker layout to mix to stereo. A file that gives only a
        // channel count gets the usual layout for it, such as mono for 1, and one without a count
        // is taken as stereo.
        if (codec->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || codec->ch_layout.nb_channels <= 0)
            Ff().av_channel_layout_default(&in, codec->ch_layout.nb_channels > 0 ? codec->ch_layout.nb_channels : 2);
        else if (Ff().av_channel_layout_copy(&in, &codec->ch_layout) < 0)
            return PLATWMA_E_FAIL;
        AVChannelLayout out = AV_CHANNEL_LAYOUT_STEREO;
        const int r = Ff().swr_alloc_set_opts2(&resampler, &out, AV_SAMPLE_FMT_S16, PLAT_AUDIO_RATE, &in, codec->sample_fmt,
                                          codec->sample_rate, 0, nullptr);
        Ff().av_channel_layout_uninit(&in);
        if (r < 0 || Ff().swr_init(resampler) < 0) return PLATWMA_E_FAIL;
        return PLATWMA_OK;
    }

    // Moves to the position by decoding from the top and dropping what lies
    // before it: seeking lands on packet bounds, and a decoder that starts
    // mid-file loses a frame to its transform's overlap, so only this way a
    // loop restarts exactly where it should.
    bool Seek()
    {
        if (!format) return false;
        // Nothing has been read, so the decoder still stands at the top of the file.
        if (!readSinceOpen) return true;
        FreeCodec();
        readSinceOpen = false;
        return OpenCodec() == PLATWMA_OK;
    }

    // Resamples one decoded frame (null flushes the resampler) and hands it on.
    // Containers shift their time stamps by a preroll, so times count from the
    // file's first frame; what lies before a start position is dropped.
    void Deliver(const AVFrame* decoded)
    {
        const int inSamples = decoded ? decoded->nb_samples : 0;
        // An upper bound that includes samples the resampler holds back from earlier calls, so pcm
        // is large enough for the conversion.
        const int room = Ff().swr_get_out_samples(resampler, inSamples);
        if (room <= 0) return;
        pcm.resize(static_cast<size_t>(room) * PLAT_AUDIO_FRAME_BYTES);
        uint8_t* outPlanes[1] = {pcm.data()};
        const int got = Ff().swr_convert(resampler, outPlanes, room,
                                    decoded ? const_cast<const uint8_t**>(decoded->extended_data) : nullptr, inSamples);
        if (got <= 0) return;
        int64_t frames = got;
        size_t first = 0;
        if (decoded && decoded->best_effort_timestamp != AV_NOPTS_VALUE) {
            const AVRational units{1, static_cast<int>(kUnitsPerSecond)};
            const int64_t pts = Ff().av_rescale_q(decoded->best_effort_timestamp, format->streams[streamIndex]->time_base, units);
            if (firstPts == AV_NOPTS_VALUE) firstPts = pts;
            const int64_t time = pts - firstPts;
            const int64_t duration = frames * kUnitsPerSecond / PLAT_AUDIO_RATE;
            // A block wholly before the start is dropped: with skipUntil 10,000,000, one at
            // 9,000,000 lasting 500,000 ends too early.
            if (time + duration <= skipUntil) return;
            // The start falls inside this block, so only its front is cut. At a rate of 44100, a
            // block beginning 100,000 units (10 ms) early loses 441 frames.
            if (time < skipUntil) first = static_cast<size_t>((skipUntil - time) * PLAT_AUDIO_RATE / kUnitsPerSecond);
        }
        frames -= static_cast<int64_t>(first);
        if (frames <= 0) return;
        // Counted from the requested position by frames handed out, not from the file's stamps.
        // Working from the running total keeps the rounding of single blocks from adding up.
        const int64_t time = skipUntil + deliveredFrames * kUnitsPerSecond / PLAT_AUDIO_RATE;
        deliveredFrames += frames;
        // The data pointer leads into pcm, which the next Deliver overwrites, so it holds good
        // only during the call.
        callback->OnSample(0, time, frames * kUnitsPerSecond / PLAT_AUDIO_RATE, pcm.data() + first * PLAT_AUDIO_FRAME_BYTES,
                           static_cast<uint32_t>(frames * PLAT_AUDIO_FRAME_BYTES));
    }

    void ReceiveFrames()
    {
        while (Ff().avcodec_receive_frame(codec, frame) >= 0) {
            Deliver(frame);
            Ff().av_frame_unref(frame);
        }
    }

    // Decodes one packet; false at the end of the file or on a read error.
    bool DecodeStep()
    {
        readSinceOpen = true;
        const int r = Ff().av_read_frame(format, packet);
        if (r < 0) {
            // A null packet makes the decoder give up its last frames. They must go through the
            // resampler before its own tail is flushed. A drained decoder takes no more packets,
            // so the next start reopens the file.
            Ff().avcodec_send_packet(codec, nullptr);
            ReceiveFrames();
            Deliver(nullptr);
            return false;
        }
        // A damaged packet is skipped; the music goes on with the next one.
        if (packet->stream_index == streamIndex && Ff().avcodec_send_packet(codec, packet) >= 0) ReceiveFrames();
        // Packets of other streams need releasing too, since the same packet object is used for
        // each read.
        Ff().av_packet_unref(packet);
        return true;
    }

    // Runs on the reader's thread with the lock released, so OnStatus may itself call Start, Pause
    // or Resume, which take the lock.
    void Apply(const Command& c)
    {
        switch (c.kind) {
        case Command::Start: {
            const bool ok = Seek();
            skipUntil = c.position;
            deliveredFrames = 0;
            {
                std::lock_guard g(lock);
                running = ok;
            }
            callback->OnStatus(ok ? PLATWMA_STARTED : PLATWMA_ERROR, ok ? PLATWMA_OK : PLATWMA_E_FAIL);
            break;
        }
        case Command::Pause: {
            std::lock_guard g(lock);
            // The decoder keeps its place, so Resume goes on with the next packet.
            running = false;
            break;
        }
        case Command::Resume: {
            std::lock_guard g(lock);
            running = format != nullptr;
            break;
        }
        }
    }

    // Holds the lock except while applying a command or decoding, so callers never wait for a
    // packet to be decoded. Commands come before decoding, so a Pause takes effect before the next
    // packet.
    void Run()
    {
        std::unique_lock g(lock);
        while (!quit) {
            if (!commands.empty()) {
                const Command c = commands.front();
                commands.pop_front();
                g.unlock();
                Apply(c);
                g.lock();
                continue;
            }
            if (!running) {
                // A wake-up may come without cause, so the loop tests quit, commands and running
                // afresh.
                wake.wait(g);
                continue;
            }
            g.unlock();
            const bool more = DecodeStep();
            if (!more) {
                // A start that gives nothing at all is an error, so a looping
                // player never spins on an empty file.
                const bool delivered = deliveredFrames > 0;
                {
                    std::lock_guard r(lock);
                    running = false;
                }
                callback->OnStatus(delivered ? PLATWMA_EOF : PLATWMA_ERROR, delivered ? PLATWMA_OK : PLATWMA_E_FAIL);
            }
            g.lock();
        }
    }

    // PLATWMA_OK means only that the command was queued; whether a start worked is told later
    // through OnStatus. Before Open or after Close there is no thread to take it, hence the error.
    int Post(Command c)
    {
        {
            std::lock_guard g(lock);
            if (!thread.joinable()) return PLATWMA_E_UNEXPECTED;
            commands.push_back(c);
        }
        wake.notify_all();
        return PLATWMA_OK;
    }
};

const char* PlatWmaMissingLibrary() { return PlatFfmpegMissing(); }

void PlatWmaSetLibraryNames(const char* avutil, const char* swresample, const char* avcodec, const char* avformat)
{
    PlatFfmpegSetNames({avutil, swresample, avcodec, avformat});
}

PlatWmaReader::PlatWmaReader() : m_pImpl(std::make_unique<Impl>()) {}

PlatWmaReader::~PlatWmaReader() { Close(); }

int PlatWmaReader::Open(const char* path, PlatWmaCallback* callback)
{
    if (!path || !callback) return PLATWMA_E_INVALIDARG;
    // Joins any earlier thread first, so the fields below can be set without the lock.
    Close();
    Impl& m = *m_pImpl;
    if (!PlatResolvePath(path, m.realPath)) return PLATWMA_E_FAIL;
    if (!PlatFfmpegLoad()) return PLATWMA_E_NO_DECODER;
    m.callback = callback;
    m.firstPts = AV_NOPTS_VALUE;
    // The decoder's complaints about a damaged file are for nobody: the player reports the failure.
    Ff().av_log_set_level(AV_LOG_QUIET);
    const int r = m.OpenCodec();
    if (r != PLATWMA_OK) {
        m.FreeCodec();
        return r;
    }
    m.quit = false;
    m.running = false;
    m.commands.clear();
    m.readSinceOpen = false;
    m.open = true;
    // Comes last because the thread reads what was set above. It idles until a Start arrives.
    m.thread = std::thread([&m] { m.Run(); });
    return PLATWMA_OK;
}

// May be called repeatedly or without an Open, but not from a callback: those run on the reader's
// thread, which cannot join itself. Commands still queued are dropped.
int PlatWmaReader::Close()
{
    Impl& m = *m_pImpl;
    {
        std::lock_guard g(m.lock);
        // Set under the lock so the thread cannot miss it between testing quit and starting to
        // wait.
        m.quit = true;
    }
    m.wake.notify_all();
    if (m.thread.joinable()) m.thread.join();
    // Only after the join, as the thread may be in the middle of a packet.
    m.FreeCodec();
    m.open = false;
    return PLATWMA_OK;
}

int PlatWmaReader::GetOutputCount(uint32_t& count) const
{
    count = m_pImpl->open ? 1 : 0;
    return m_pImpl->open ? PLATWMA_OK : PLATWMA_E_UNEXPECTED;
}

int PlatWmaReader::GetOutputFormat(uint32_t output, PlatPcmFormat& format) const
{
    if (output != 0 || !m_pImpl->open) return PLATWMA_E_INVALIDARG;
    // The same for every file, because the resampler converts whatever the decoder gives.
    format = PlatPcmFormat{PLAT_AUDIO_CHANNELS, PLAT_AUDIO_RATE, 16};
    return PLATWMA_OK;
}

int PlatWmaReader::Start(int64_t position) { return m_pImpl->Post({Command::Start, position < 0 ? 0 : position}); }

int PlatWmaReader::Pause() { return m_pImpl->Post({Command::Pause, 0}); }

int PlatWmaReader::Resume() { return m_pImpl->Post({Command::Resume, 0}); }
