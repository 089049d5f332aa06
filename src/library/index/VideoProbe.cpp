#include "library/index/VideoProbe.hpp"

#include "core/video/ClipDescriptor.hpp"
#include "library/index/DateText.hpp"
#include "media/FileBytes.hpp"
#include "media/SharedLibrary.hpp"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/version.h>
#include <libavformat/avformat.h>
#include <libavformat/version.h>
#include <libavutil/display.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libavutil/version.h>
#include <libswscale/swscale.h>
#include <libswscale/version.h>
}

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <mutex>
#include <QLoggingCategory>
#include <string>
#include <utility>
#include <vector>

namespace quillaby::VideoProbe {

namespace {

// FFmpeg is opened the first time a video is looked at, not when the
// program starts: its libraries and theirs (well over a hundred) cost every
// start a tenth of a second, and most runs never meet a video. The sonames
// are those of the headers we were built with. The functions looked up,
// each listed once here with the library it is in.
#define QUILLABY_FFMPEG_FUNCTIONS(X)                                                               \
    X(avformat, avformat_alloc_context)                                                            \
    X(avformat, avformat_open_input)                                                               \
    X(avformat, avformat_close_input)                                                              \
    X(avformat, avformat_find_stream_info)                                                         \
    X(avformat, av_read_frame)                                                                     \
    X(avformat, av_seek_frame)                                                                     \
    X(avformat, avformat_index_get_entry_from_timestamp)                                           \
    X(avformat, av_stream_get_side_data)                                                           \
    X(avcodec, avcodec_find_decoder)                                                               \
    X(avcodec, avcodec_alloc_context3)                                                             \
    X(avcodec, avcodec_free_context)                                                               \
    X(avcodec, avcodec_parameters_to_context)                                                      \
    X(avcodec, avcodec_open2)                                                                      \
    X(avcodec, avcodec_send_packet)                                                                \
    X(avcodec, avcodec_receive_frame)                                                              \
    X(avcodec, avcodec_flush_buffers)                                                              \
    X(avcodec, av_packet_alloc)                                                                    \
    X(avcodec, av_packet_free)                                                                     \
    X(avcodec, av_packet_unref)                                                                    \
    X(avutil, av_frame_alloc)                                                                      \
    X(avutil, av_frame_free)                                                                       \
    X(avutil, av_dict_get)                                                                         \
    X(avutil, av_dict_set)                                                                         \
    X(avutil, av_dict_free)                                                                        \
    X(avutil, av_strdup)                                                                           \
    X(avutil, av_log_set_callback)                                                                 \
    X(avutil, av_log_format_line2)                                                                 \
    X(avutil, av_display_rotation_get)                                                             \
    X(swscale, sws_getContext)                                                                     \
    X(swscale, sws_scale)                                                                          \
    X(swscale, sws_freeContext)

struct FFmpeg {
#define QUILLABY_FFMPEG_POINTER(library, name) decltype(&::name) name = nullptr;
    QUILLABY_FFMPEG_FUNCTIONS(QUILLABY_FFMPEG_POINTER)
#undef QUILLABY_FFMPEG_POINTER
    void* avutil = nullptr;
    void* swscale = nullptr;
    void* avcodec = nullptr;
    void* avformat = nullptr;
    bool ready = false;
};

FFmpeg loadFFmpeg() {
    FFmpeg f;
    f.avutil = SharedLibrary::open("avutil", LIBAVUTIL_VERSION_MAJOR);
    f.swscale = SharedLibrary::open("swscale", LIBSWSCALE_VERSION_MAJOR);
    f.avcodec = SharedLibrary::open("avcodec", LIBAVCODEC_VERSION_MAJOR);
    f.avformat = SharedLibrary::open("avformat", LIBAVFORMAT_VERSION_MAJOR);
    bool found = true;
#define QUILLABY_FFMPEG_LOOKUP(library, name)                                                      \
    found = SharedLibrary::symbol(f.library, #name, f.name) && found;
    QUILLABY_FFMPEG_FUNCTIONS(QUILLABY_FFMPEG_LOOKUP)
#undef QUILLABY_FFMPEG_LOOKUP
    f.ready = found;
    return f;
}

#undef QUILLABY_FFMPEG_FUNCTIONS

// The loaded functions; ready is false when FFmpeg is missing (no video is
// then readable, as with a file FFmpeg cannot open). Kept for the process.
const FFmpeg& ff() {
    static const FFmpeg loaded = loadFFmpeg();
    return loaded;
}

struct InputCloser {
    void operator()(AVFormatContext* c) const { ff().avformat_close_input(&c); }
};
struct CodecCloser {
    void operator()(AVCodecContext* c) const { ff().avcodec_free_context(&c); }
};
struct FrameCloser {
    void operator()(AVFrame* f) const { ff().av_frame_free(&f); }
};
struct PacketCloser {
    void operator()(AVPacket* p) const { ff().av_packet_free(&p); }
};
using Input = std::unique_ptr<AVFormatContext, InputCloser>;
using Decoder = std::unique_ptr<AVCodecContext, CodecCloser>;

// A one-thread decoder for the stream (the scan measures several files at
// once), with `tune` applied before it opens; null when FFmpeg has no
// decoder for it or cannot open one.
template <class Tune> Decoder openDecoder(const AVStream* stream, Tune tune) {
    const AVCodec* codec = ff().avcodec_find_decoder(stream->codecpar->codec_id);
    if (codec == nullptr) {
        return nullptr;
    }
    Decoder dec(ff().avcodec_alloc_context3(codec));
    if (!dec || ff().avcodec_parameters_to_context(dec.get(), stream->codecpar) < 0) {
        return nullptr;
    }
    dec->thread_count = 1;
    tune(*dec);
    if (ff().avcodec_open2(dec.get(), codec, nullptr) < 0) {
        return nullptr;
    }
    return dec;
}

// Bounds the work on a damaged stream that never yields a frame.
constexpr int kMaxPacketsForPoster = 400;

// FFmpeg's messages about damaged files go to this debug category (off unless
// QT_LOGGING_RULES turns it on), never to the terminal.
Q_LOGGING_CATEGORY(videoLog, "quillaby.video", QtInfoMsg)

void logToCategory(void* context, int level, const char* format, va_list args) {
    if (level > AV_LOG_WARNING || !videoLog().isDebugEnabled()) {
        return;
    }
    char line[1024];
    int prefix = 1;
    ff().av_log_format_line2(context, level, format, args, line, sizeof line, &prefix);
    qCDebug(videoLog, "%s", line);
}

// Only local files, and only the containers the library lists as videos
// (ISO media and QuickTime, Matroska and WebM, AVI): a playlist or manifest
// named like a video is never followed anywhere.
constexpr const char* kProtocols = "file";
constexpr const char* kDemuxers = "mov,mp4,m4a,3gp,3g2,mj2,matroska,webm,avi";

Input open(const std::filesystem::path& path) {
    if (!ff().ready) {
        return nullptr;
    }
    static std::once_flag quiet;
    std::call_once(quiet, [] { ff().av_log_set_callback(logToCategory); });
    // Opened by us first, so that only a regular file reaches FFmpeg.
    const auto file = ReadOnlyFile::open(path);
    if (!file) {
        return nullptr;
    }
    AVFormatContext* raw = ff().avformat_alloc_context();
    if (raw == nullptr) {
        return nullptr;
    }
    raw->protocol_whitelist = ff().av_strdup(kProtocols);
    raw->format_whitelist = ff().av_strdup(kDemuxers);
    AVDictionary* options = nullptr;
    ff().av_dict_set(&options, "protocol_whitelist", kProtocols, 0);
    const int opened = ff().avformat_open_input(&raw, file->path().c_str(), nullptr, &options);
    ff().av_dict_free(&options);
    if (opened < 0) {
        return nullptr; // avformat_open_input freed the context
    }
    return Input(raw);
}

int videoStream(AVFormatContext* ctx) {
    for (unsigned i = 0; i < ctx->nb_streams; ++i) {
        const auto* par = ctx->streams[i]->codecpar;
        if (par->codec_type == AVMEDIA_TYPE_VIDEO &&
            (ctx->streams[i]->disposition & AV_DISPOSITION_ATTACHED_PIC) == 0) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Clockwise quarter turns the player applies when showing the stream.
int quarterTurns(AVStream* stream) {
    double degrees = 0;
    if (const auto* matrix = reinterpret_cast<const std::int32_t*>(
            ff().av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr))) {
        degrees = -ff().av_display_rotation_get(matrix); // counter-clockwise → clockwise
    } else if (auto* tag = ff().av_dict_get(stream->metadata, "rotate", nullptr, 0)) {
        degrees = std::atof(tag->value);
    }
    if (std::isnan(degrees)) {
        return 0;
    }
    const int turns = static_cast<int>(std::lround(degrees / 90.0)) % 4;
    return turns < 0 ? turns + 4 : turns;
}

std::string tag(AVFormatContext* ctx, AVStream* stream, const char* key) {
    if (auto* e = ff().av_dict_get(ctx->metadata, key, nullptr, 0)) {
        return e->value;
    }
    if (stream != nullptr) {
        if (auto* e = ff().av_dict_get(stream->metadata, key, nullptr, 0)) {
            return e->value;
        }
    }
    return {};
}

// Rotates an RGBA picture clockwise by quarter turns.
Picture rotated(const Picture& in, int turns) {
    if (turns == 0) {
        return in;
    }
    Picture out;
    out.format = in.format;
    out.width = turns == 2 ? in.width : in.height;
    out.height = turns == 2 ? in.height : in.width;
    out.pixels.resize(in.pixels.size());
    for (int y = 0; y < in.height; ++y) {
        for (int x = 0; x < in.width; ++x) {
            int nx = 0;
            int ny = 0;
            if (turns == 1) {
                nx = in.height - 1 - y;
                ny = x;
            } else if (turns == 2) {
                nx = in.width - 1 - x;
                ny = in.height - 1 - y;
            } else {
                nx = y;
                ny = in.width - 1 - x;
            }
            const auto from = (static_cast<std::size_t>(y) * in.width + x) * 4;
            const auto to = (static_cast<std::size_t>(ny) * out.width + nx) * 4;
            std::copy_n(in.pixels.begin() + static_cast<std::ptrdiff_t>(from), 4,
                        out.pixels.begin() + static_cast<std::ptrdiff_t>(to));
        }
    }
    return out;
}

std::optional<Picture> toPicture(const AVFrame* frame, int side, bool fill, bool swapped) {
    const int w = frame->width;
    const int h = frame->height;
    if (w <= 0 || h <= 0) {
        return std::nullopt;
    }
    // The displayed size decides the scale; a quarter turn swaps it.
    const int dw = swapped ? h : w;
    const int dh = swapped ? w : h;
    const int reference = fill ? std::min(dw, dh) : std::max(dw, dh);
    const double scale = side > 0 && reference > side ? double(side) / reference : 1.0;
    const int tw = std::max(1, static_cast<int>(std::lround(w * scale)));
    const int th = std::max(1, static_cast<int>(std::lround(h * scale)));
    SwsContext* sws = ff().sws_getContext(w, h, static_cast<AVPixelFormat>(frame->format), tw, th,
                                          AV_PIX_FMT_RGBA, SWS_AREA, nullptr, nullptr, nullptr);
    if (sws == nullptr) {
        return std::nullopt;
    }
    Picture p;
    p.width = tw;
    p.height = th;
    p.format = Picture::Format::Rgba8;
    p.pixels.resize(static_cast<std::size_t>(tw) * th * 4);
    std::uint8_t* dst[4] = {p.pixels.data(), nullptr, nullptr, nullptr};
    int dstStride[4] = {tw * 4, 0, 0, 0};
    const int rows = ff().sws_scale(sws, frame->data, frame->linesize, 0, h, dst, dstStride);
    ff().sws_freeContext(sws);
    if (rows <= 0) {
        return std::nullopt;
    }
    return p;
}

// The file opened with its streams looked at, and its picture stream;
// false when it cannot be read or has none.
bool openVideo(const std::filesystem::path& path, Input& ctx, int& index) {
    ctx = open(path);
    if (!ctx || ff().avformat_find_stream_info(ctx.get(), nullptr) < 0) {
        return false;
    }
    index = videoStream(ctx.get());
    return index >= 0;
}

} // namespace

std::optional<FileFacts> probe(const std::filesystem::path& path) {
    Input ctx = open(path);
    if (!ctx) {
        return std::nullopt;
    }
    int index = videoStream(ctx.get());
    AVStream* stream = index >= 0 ? ctx->streams[index] : nullptr;
    if (stream == nullptr || stream->codecpar->width <= 0 || ctx->duration == AV_NOPTS_VALUE) {
        // Some containers say little before their streams are looked at.
        if (ff().avformat_find_stream_info(ctx.get(), nullptr) < 0) {
            return std::nullopt;
        }
        index = videoStream(ctx.get());
        stream = index >= 0 ? ctx->streams[index] : nullptr;
    }
    if (stream == nullptr) {
        return std::nullopt;
    }
    FileFacts facts;
    facts.kind = MediaFileKind::video;
    const bool swapped = quarterTurns(stream) % 2 == 1;
    facts.pixelWidth = swapped ? stream->codecpar->height : stream->codecpar->width;
    facts.pixelHeight = swapped ? stream->codecpar->width : stream->codecpar->height;
    if (ctx->duration != AV_NOPTS_VALUE && ctx->duration > 0) {
        facts.duration = static_cast<double>(ctx->duration) / AV_TIME_BASE;
    } else if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0) {
        facts.duration = static_cast<double>(stream->duration) * av_q2d(stream->time_base);
    }
    facts.created = DateText::fromIso(tag(ctx.get(), nullptr, "com.apple.quicktime.creationdate"));
    if (!facts.created) {
        facts.created = DateText::fromIso(tag(ctx.get(), stream, "creation_time"));
    }
    if (facts.created && secondsSince1970(*facts.created) <= 0) {
        facts.created.reset(); // an unset QuickTime time, not a real date
    }
    facts.contentId = tag(ctx.get(), nullptr, "com.apple.quicktime.content.identifier");
    facts.encoder = tag(ctx.get(), stream, "encoder");
    facts.title = tag(ctx.get(), nullptr, "title");
    facts.software = tag(ctx.get(), nullptr, "com.apple.quicktime.software");
    return facts;
}

std::optional<Picture> posterFrame(const std::filesystem::path& path, int side, bool fill) {
    Input ctx;
    int index = -1;
    if (!openVideo(path, ctx, index)) {
        return std::nullopt;
    }
    AVStream* stream = ctx->streams[index];
    Decoder dec = openDecoder(stream, [](AVCodecContext&) {});
    if (!dec) {
        return std::nullopt;
    }
    std::unique_ptr<AVPacket, PacketCloser> packet(ff().av_packet_alloc());
    std::unique_ptr<AVFrame, FrameCloser> frame(ff().av_frame_alloc());
    if (!packet || !frame) {
        return std::nullopt;
    }
    const int turns = quarterTurns(stream);
    bool draining = false;
    for (int n = 0; n < kMaxPacketsForPoster; ++n) {
        if (!draining) {
            const int read = ff().av_read_frame(ctx.get(), packet.get());
            if (read < 0) {
                draining = true;
                ff().avcodec_send_packet(dec.get(), nullptr);
            } else if (packet->stream_index != index) {
                ff().av_packet_unref(packet.get());
                continue;
            } else {
                ff().avcodec_send_packet(dec.get(), packet.get());
                ff().av_packet_unref(packet.get());
            }
        }
        const int got = ff().avcodec_receive_frame(dec.get(), frame.get());
        if (got == 0) {
            auto picture = toPicture(frame.get(), side, fill, turns % 2 == 1);
            if (!picture) {
                return std::nullopt;
            }
            return rotated(*picture, turns);
        }
        if (got != AVERROR(EAGAIN)) {
            return std::nullopt;
        }
        if (draining) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

namespace {

// Squeezes the frame to kSide × kSide grey cells, upright: FFmpeg scales to
// four times the side (area averaging), the cells average 4 × 4 of that.
bool greyCells(const AVFrame* frame, int turns, ClipDescriptor::Frame& out) {
    constexpr int kScaled = ClipDescriptor::kSide * 4;
    SwsContext* sws = ff().sws_getContext(
        frame->width, frame->height, static_cast<AVPixelFormat>(frame->format), kScaled, kScaled,
        AV_PIX_FMT_GRAY8, SWS_AREA, nullptr, nullptr, nullptr);
    if (sws == nullptr) {
        return false;
    }
    std::array<std::uint8_t, kScaled * kScaled> scaled{};
    std::uint8_t* dst[4] = {scaled.data(), nullptr, nullptr, nullptr};
    int dstStride[4] = {kScaled, 0, 0, 0};
    const int rows =
        ff().sws_scale(sws, frame->data, frame->linesize, 0, frame->height, dst, dstStride);
    ff().sws_freeContext(sws);
    if (rows <= 0) {
        return false;
    }
    constexpr int n = ClipDescriptor::kSide;
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            int sum = 0;
            for (int dy = 0; dy < 4; ++dy) {
                for (int dx = 0; dx < 4; ++dx) {
                    sum += scaled[static_cast<std::size_t>((y * 4 + dy) * kScaled + x * 4 + dx)];
                }
            }
            // Cell (x, y) of the stored picture; turned clockwise as shown.
            int ox = x;
            int oy = y;
            if (turns == 1) {
                ox = n - 1 - y;
                oy = x;
            } else if (turns == 2) {
                ox = n - 1 - x;
                oy = n - 1 - y;
            } else if (turns == 3) {
                ox = y;
                oy = n - 1 - x;
            }
            out.grey[static_cast<std::size_t>(oy * n + ox)] =
                static_cast<std::uint8_t>((sum + 8) / 16);
        }
    }
    return true;
}

// Bounds the packets read for one sample on a stream that never yields it.
constexpr int kMaxPacketsPerSample = 3000;
// Without an index, a sample this close after the last decoded frame is
// reached by decoding on rather than seeking.
constexpr double kDecodeOnSeconds = 1.0;

// Whether the moment at is reached sooner by decoding on from the last
// frame (at decodedUpTo) than by seeking: when no key frame lies between
// them, a seek would only decode the same frames again.
bool decodeOn(AVStream* stream, double start, double decodedUpTo, double at) {
    const double tb = av_q2d(stream->time_base);
    const auto target = static_cast<std::int64_t>((start + at) / tb);
    if (const AVIndexEntry* key =
            ff().avformat_index_get_entry_from_timestamp(stream, target, AVSEEK_FLAG_BACKWARD)) {
        return static_cast<double>(key->timestamp) * tb - start <= decodedUpTo + 1e-3;
    }
    return at - decodedUpTo <= kDecodeOnSeconds;
}

} // namespace

std::optional<ClipDescriptor> clip(const std::filesystem::path& path) {
    Input ctx;
    int index = -1;
    if (!openVideo(path, ctx, index)) {
        return std::nullopt;
    }
    AVStream* stream = ctx->streams[index];
    const double tb = av_q2d(stream->time_base);
    if (!(tb > 0)) {
        return std::nullopt;
    }
    // The picture's own length: a container's includes a longer sound track.
    double duration = 0;
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0) {
        duration = static_cast<double>(stream->duration) * tb;
    } else if (ctx->duration != AV_NOPTS_VALUE && ctx->duration > 0) {
        duration = static_cast<double>(ctx->duration) / AV_TIME_BASE;
    }
    const int turns = quarterTurns(stream);
    const int w = stream->codecpar->width;
    const int h = stream->codecpar->height;
    if (!(duration > 0) || w <= 0 || h <= 0) {
        return std::nullopt;
    }
    // Frames are needed only as 16 × 16 cells, so the deblocking filter is
    // left out and frames nothing refers to are not decoded (a sample then
    // lands a frame or two late, which cells that coarse do not show).
    Decoder dec = openDecoder(stream, [](AVCodecContext& d) {
        d.skip_loop_filter = AVDISCARD_ALL;
        d.skip_frame = AVDISCARD_NONREF;
    });
    if (!dec) {
        return std::nullopt;
    }
    std::unique_ptr<AVPacket, PacketCloser> packet(ff().av_packet_alloc());
    std::unique_ptr<AVFrame, FrameCloser> frame(ff().av_frame_alloc());
    if (!packet || !frame) {
        return std::nullopt;
    }
    const double start =
        stream->start_time != AV_NOPTS_VALUE ? static_cast<double>(stream->start_time) * tb : 0.0;

    ClipDescriptor out;
    out.duration = duration;
    out.aspect = turns % 2 == 1 ? static_cast<float>(h) / static_cast<float>(w)
                                : static_cast<float>(w) / static_cast<float>(h);
    if (const AVRational sar = stream->codecpar->sample_aspect_ratio; sar.num > 0 && sar.den > 0) {
        const double ratio = static_cast<double>(sar.num) / sar.den;
        out.aspect = static_cast<float>(turns % 2 == 1 ? out.aspect / ratio : out.aspect * ratio);
    }
    // A container can claim more than its pictures last (a longer subtitle
    // or sound track): when the frames end well before the planned moments,
    // the plan is made once more for the length the frames really have.
    std::vector<std::optional<ClipDescriptor::Frame>> taken;
    std::vector<ClipDescriptor::Sample> plan;
    for (int attempt = 0; attempt < 2; ++attempt) {
        double lastSeen = -1; // the latest frame time decoded
        bool ranShort = false;
        // Samples in time order, each read from the first frame at or after its moment.
        plan = ClipDescriptor::plan(duration);
        std::vector<std::pair<double, std::size_t>> order;
        for (std::size_t i = 0; i < plan.size(); ++i) {
            const double at = plan[i].anchor == ClipDescriptor::Anchor::start
                                  ? plan[i].offset
                                  : duration - plan[i].offset;
            order.emplace_back(at, i);
        }
        std::sort(order.begin(), order.end());
        taken.assign(plan.size(), std::nullopt);

        double decodedUpTo = -1; // time of the last frame received; -1 before any
        bool atEnd = false;
        // The last frame's cells, for samples past the end.
        std::optional<ClipDescriptor::Frame> last;
        for (const auto& [at, i] : order) {
            ClipDescriptor::Frame f;
            f.anchor = plan[i].anchor;
            f.offset = static_cast<float>(plan[i].offset);
            if (decodedUpTo >= at - 1e-3) {
                // Two samples within one frame: the same picture.
                if (last) {
                    f.grey = last->grey;
                    taken[i] = f;
                }
                continue;
            }
            if (atEnd || decodedUpTo < 0 || !decodeOn(stream, start, decodedUpTo, at)) {
                const auto target = static_cast<std::int64_t>((start + at) / tb);
                if (ff().av_seek_frame(ctx.get(), index, target, AVSEEK_FLAG_BACKWARD) < 0 &&
                    decodedUpTo >= 0) {
                    return std::nullopt;
                }
                ff().avcodec_flush_buffers(dec.get());
                atEnd = false;
            }
            bool draining = false;
            bool got = false;
            for (int packets = 0; !got;) {
                const int received = ff().avcodec_receive_frame(dec.get(), frame.get());
                if (received == 0) {
                    const std::int64_t pts = frame->best_effort_timestamp;
                    const double t = pts != AV_NOPTS_VALUE ? static_cast<double>(pts) * tb - start
                                                           : decodedUpTo + 1e-3;
                    lastSeen = std::max(lastSeen, t);
                    if (t + 1e-3 < at) {
                        continue; // before the moment: decoded only to reach it
                    }
                    if (!greyCells(frame.get(), turns, f)) {
                        return std::nullopt;
                    }
                    decodedUpTo = t;
                    last = f;
                    taken[i] = f;
                    got = true;
                } else if (received != AVERROR(EAGAIN) || draining ||
                           ++packets > kMaxPacketsPerSample) {
                    atEnd = true; // the end, a decoder that gave up, or a stream without the moment
                    break;
                } else if (ff().av_read_frame(ctx.get(), packet.get()) < 0) {
                    draining = true;
                    ff().avcodec_send_packet(dec.get(), nullptr);
                } else {
                    if (packet->stream_index == index) {
                        ff().avcodec_send_packet(dec.get(), packet.get());
                    }
                    ff().av_packet_unref(packet.get());
                }
            }
            if (!got) {
                ranShort = true;
                if (lastSeen >= 0 && lastSeen < at - 1.0) {
                    // Every later moment is past the end too: no more seeks to find that out.
                    break;
                }
            }
            if (!got && last) {
                // The stream ended before the moment: its last frame is what a
                // player shows there.
                f.grey = last->grey;
                taken[i] = f;
            }
        }
        if (!ranShort || attempt > 0 || !(lastSeen > 0) || lastSeen >= duration * 0.9) {
            break;
        }
        duration = lastSeen;
        out.duration = duration;
        ff().av_seek_frame(ctx.get(), index,
                           stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0,
                           AVSEEK_FLAG_BACKWARD);
        ff().avcodec_flush_buffers(dec.get());
    }
    for (auto& f : taken) {
        if (f) {
            out.frames.push_back(*f);
        }
    }
    if (out.frames.empty()) {
        return std::nullopt;
    }
    return out;
}

} // namespace quillaby::VideoProbe
