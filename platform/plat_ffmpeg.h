// FFmpeg, loaded when music is first read or written: its libraries and the
// dozens that they bring are most of what the program would otherwise map at
// start-up. Shared between the music reader and encoder of the platform layer.
#pragma once
#include <array>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#define PLAT_FFMPEG_FUNCTIONS(F)                                                                                     \
    F(av_channel_layout_copy) F(av_channel_layout_default) F(av_channel_layout_uninit) F(av_find_best_stream)        \
    F(av_frame_alloc) F(av_frame_free) F(av_frame_get_buffer) F(av_frame_make_writable) F(av_frame_unref)           \
    F(av_interleaved_write_frame) F(av_log_set_level) F(av_packet_alloc) F(av_packet_free) F(av_packet_rescale_ts) \
    F(av_packet_unref) F(av_read_frame) F(av_rescale_q) F(av_write_trailer) F(avcodec_alloc_context3)              \
    F(avcodec_find_encoder) F(avcodec_free_context) F(avcodec_open2) F(avcodec_parameters_from_context)            \
    F(avcodec_parameters_to_context) F(avcodec_receive_frame) F(avcodec_receive_packet) F(avcodec_send_frame)      \
    F(avcodec_send_packet) F(avformat_alloc_output_context2) F(avformat_close_input) F(avformat_find_stream_info)  \
    F(avformat_free_context) F(avformat_new_stream) F(avformat_open_input) F(avformat_write_header) F(avio_closep) \
    F(avio_open) F(swr_alloc_set_opts2) F(swr_convert) F(swr_free) F(swr_get_out_samples) F(swr_init)

struct PlatFfmpeg {
#define PLAT_FFMPEG_POINTER(name) decltype(&::name) name;
    PLAT_FFMPEG_FUNCTIONS(PLAT_FFMPEG_POINTER)
#undef PLAT_FFMPEG_POINTER
};

// Loads the libraries once, on any thread; null when one of them or one of
// the functions is missing (then no music can be read or written).
const PlatFfmpeg* PlatFfmpegLoad();
// The library or function that the load missed; empty when it loaded all or
// was not tried yet. Read it after PlatFfmpegLoad answered.
const char* PlatFfmpegMissing();
// Tests: the libraries under other names (avutil, swresample, avcodec,
// avformat), set before the first load.
void PlatFfmpegSetNames(const std::array<std::string, 4>& names);
