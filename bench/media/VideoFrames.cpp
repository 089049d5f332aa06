#include "VideoFrames.hpp"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <memory>

namespace quillaby::bench {

namespace {

struct Input {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    int stream = -1;
    ~Input() {
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }
};

bool open(const std::filesystem::path& path, Input& in) {
    av_log_set_level(AV_LOG_QUIET);
    if (avformat_open_input(&in.format, path.c_str(), nullptr, nullptr) < 0 ||
        avformat_find_stream_info(in.format, nullptr) < 0) {
        return false;
    }
    const AVCodec* decoder = nullptr;
    in.stream = av_find_best_stream(in.format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (in.stream < 0 || !decoder) {
        return false;
    }
    in.codec = avcodec_alloc_context3(decoder);
    return in.codec &&
           avcodec_parameters_to_context(in.codec, in.format->streams[in.stream]->codecpar) >= 0 &&
           avcodec_open2(in.codec, decoder, nullptr) >= 0;
}

Picture toPicture(const AVFrame* frame, int maxSide) {
    const double scale =
        std::min(1.0, static_cast<double>(maxSide) / std::max(frame->width, frame->height));
    const int w = std::max(1, static_cast<int>(std::lround(frame->width * scale)));
    const int h = std::max(1, static_cast<int>(std::lround(frame->height * scale)));
    SwsContext* sws =
        sws_getContext(frame->width, frame->height, static_cast<AVPixelFormat>(frame->format), w, h,
                       AV_PIX_FMT_RGBA, SWS_AREA, nullptr, nullptr, nullptr);
    Picture p{w, h, Picture::Format::Rgba8,
              std::vector<std::uint8_t>(static_cast<std::size_t>(w) * h * 4)};
    std::uint8_t* planes[1] = {p.pixels.data()};
    const int strides[1] = {w * 4};
    sws_scale(sws, frame->data, frame->linesize, 0, frame->height, planes, strides);
    sws_freeContext(sws);
    return p;
}

} // namespace

double durationOf(const std::filesystem::path& video) {
    Input in;
    if (!open(video, in) || in.format->duration <= 0) {
        return 0;
    }
    return static_cast<double>(in.format->duration) / AV_TIME_BASE;
}

std::vector<Picture> framesAt(const std::filesystem::path& video, const std::vector<double>& times,
                              int maxSide) {
    std::vector<Picture> out;
    Input in;
    if (!open(video, in)) {
        return out;
    }
    const AVRational base = in.format->streams[in.stream]->time_base;
    std::unique_ptr<AVPacket, void (*)(AVPacket*)> packet(av_packet_alloc(),
                                                          [](AVPacket* p) { av_packet_free(&p); });
    std::unique_ptr<AVFrame, void (*)(AVFrame*)> frame(av_frame_alloc(),
                                                       [](AVFrame* f) { av_frame_free(&f); });
    for (const double t : times) {
        const auto target = static_cast<std::int64_t>(t / av_q2d(base));
        if (av_seek_frame(in.format, in.stream, target, AVSEEK_FLAG_BACKWARD) < 0) {
            continue;
        }
        avcodec_flush_buffers(in.codec);
        bool found = false;
        while (!found && av_read_frame(in.format, packet.get()) >= 0) {
            if (packet->stream_index == in.stream &&
                avcodec_send_packet(in.codec, packet.get()) >= 0) {
                while (!found && avcodec_receive_frame(in.codec, frame.get()) >= 0) {
                    const std::int64_t pts = frame->best_effort_timestamp;
                    if (pts == AV_NOPTS_VALUE || pts >= target) {
                        out.push_back(toPicture(frame.get(), maxSide));
                        found = true;
                    }
                }
            }
            av_packet_unref(packet.get());
        }
    }
    return out;
}

} // namespace quillaby::bench
