/*
 * Turns interleaved 16-bit samples into float frames, runs them through FFmpeg's encoder and muxes
 * the packets into the output file. PlatEncodeWma checks the arguments and loads the libraries,
 * Encode sets up and feeds the encoder, and SendAndWrite moves finished packets to the muxer. The
 * order is fixed: open the encoder, write the header, send the frames, drain, write the trailer.
 * EncodeContext owns the FFmpeg objects, so an early return releases them too.
 */
#include "plat_wma_encode.h"

#include <cstdio>

#include "plat_ffmpeg.h"

namespace {

// Dereferences unchecked, so it may be used only after PlatFfmpegLoad has answered non-null.
const PlatFfmpeg& Ff() { return *PlatFfmpegLoad(); }

struct EncodeContext {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    bool ioOpen = false;

    ~EncodeContext()
    {
        Ff().av_packet_free(&packet);
        Ff().av_frame_free(&frame);
        Ff().avcodec_free_context(&codec);
        if (format) {
            // pb is a field of format, so the file is closed before the format context is freed.
            if (ioOpen) Ff().avio_closep(&format->pb);
            Ff().avformat_free_context(format);
        }
    }
};

// Passes every packet the encoder has ready to the muxer; frame null drains it.
bool SendAndWrite(EncodeContext& c, AVStream* stream, const AVFrame* frame)
{
    // The loop below empties the encoder after each send, so it has room for the next frame.
    if (Ff().avcodec_send_frame(c.codec, frame) < 0) return false;
    for (;;) {
        const int r = Ff().avcodec_receive_packet(c.codec, c.packet);
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
        if (r < 0) return false;
        // The muxer may have changed the stream's time base while writing the header. At 44100 Hz
        // a pts of 44100 becomes 1000 if the stream counts milliseconds.
        Ff().av_packet_rescale_ts(c.packet, c.codec->time_base, stream->time_base);
        c.packet->stream_index = stream->index;
        if (Ff().av_interleaved_write_frame(c.format, c.packet) < 0) return false;
    }
}

bool Encode(const char* outPath, const int16_t* pcm, size_t frames, int sampleRate, int bitRate, bool& created)
{
    const AVCodec* codec = Ff().avcodec_find_encoder(AV_CODEC_ID_WMAV2);
    if (!codec) return false;
    EncodeContext c;
    if (Ff().avformat_alloc_output_context2(&c.format, nullptr, "asf", outPath) < 0 || !c.format) return false;
    AVStream* stream = Ff().avformat_new_stream(c.format, nullptr);
    c.codec = Ff().avcodec_alloc_context3(codec);
    if (!stream || !c.codec) return false;

    c.codec->sample_fmt = AV_SAMPLE_FMT_FLTP;
    c.codec->sample_rate = sampleRate;
    c.codec->bit_rate = bitRate;
    c.codec->time_base = AVRational{1, sampleRate};
    const AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    if (Ff().av_channel_layout_copy(&c.codec->ch_layout, &stereo) < 0) return false;
    // Must be set before avcodec_open2, which is when the encoder builds its header data.
    if (c.format->oformat->flags & AVFMT_GLOBALHEADER) c.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (Ff().avcodec_open2(c.codec, codec, nullptr) < 0) return false;
    if (Ff().avcodec_parameters_from_context(stream->codecpar, c.codec) < 0) return false;
    stream->time_base = c.codec->time_base;

    if (Ff().avio_open(&c.format->pb, outPath, AVIO_FLAG_WRITE) < 0) return false;
    c.ioOpen = true;
    // Set only once the file is open for writing, so a failure before this leaves a file already
    // at outPath alone.
    created = true;
    if (Ff().avformat_write_header(c.format, nullptr) < 0) return false;

    c.frame = Ff().av_frame_alloc();
    c.packet = Ff().av_packet_alloc();
    if (!c.frame || !c.packet) return false;
    const int frameSize = c.codec->frame_size > 0 ? c.codec->frame_size : 2048;
    c.frame->format = AV_SAMPLE_FMT_FLTP;
    c.frame->nb_samples = frameSize;
    if (Ff().av_channel_layout_copy(&c.frame->ch_layout, &stereo) < 0) return false;
    if (Ff().av_frame_get_buffer(c.frame, 0) < 0) return false;

    // The decoder drops the first frame as the overlap of its transform and
    // gives each frame out only once the next one overlaps it, so one frame of
    // silence before and one after keep the whole music.
    const size_t lead = static_cast<size_t>(frameSize);
    // With a frameSize of 2048 and 3000 frames of music, total is 7096: four passes, the music at
    // 2048 to 5047 and silence filling the rest of the last frame.
    const size_t total = lead + frames + lead;
    int64_t pts = 0;
    for (size_t done = 0; done < total;) {
        // The encoder may still hold the previous buffer; this can swap in a new one, so the plane
        // pointers are fetched again afterwards.
        if (Ff().av_frame_make_writable(c.frame) < 0) return false;
        auto* left = reinterpret_cast<float*>(c.frame->data[0]);
        auto* right = reinterpret_cast<float*>(c.frame->data[1]);
        for (int i = 0; i < frameSize; ++i, ++done) {
            const bool music = done >= lead && done - lead < frames;
            left[i] = music ? pcm[(done - lead) * 2] / 32768.0f : 0.0f;
            right[i] = music ? pcm[(done - lead) * 2 + 1] / 32768.0f : 0.0f;
        }
        c.frame->pts = pts;
        pts += frameSize;
        if (!SendAndWrite(c, stream, c.frame)) return false;
    }
    if (!SendAndWrite(c, stream, nullptr)) return false;
    return Ff().av_write_trailer(c.format) >= 0;
}

}  // namespace

bool PlatEncodeWma(const char* outPath, const int16_t* stereoPcm, size_t frames, int sampleRate, int bitRate)
{
    // A null stereoPcm is accepted with zero frames, which gives a file of silence.
    if (!outPath || (!stereoPcm && frames) || sampleRate <= 0 || bitRate <= 0 || !PlatFfmpegLoad()) return false;
    bool created = false;
    const bool ok = Encode(outPath, stereoPcm, frames, sampleRate, bitRate, created);
    // Encode's context is already destroyed here, so the file is closed before it is removed.
    if (!ok && created) std::remove(outPath);
    return ok;
}
