#include "support/MediaFixtures.hpp"

#include "library/index/MetadataReader.hpp"
#include "support/TempDir.hpp"

#include <cstdlib>
#include <exiv2/exiv2.hpp>
#include <libheif/heif.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif
#include <QImage>
#include <QString>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
}

#include <atomic>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace quillaby::testing {

namespace fs = std::filesystem;

namespace {

QImage drawn(int width, int height, int shade) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            image.setPixel(x, y,
                           qRgb((x * 255 / std::max(1, width - 1) + shade) % 256,
                                (y * 255 / std::max(1, height - 1)) % 256, (shade * 7) % 256));
        }
    }
    return image;
}

void put16(std::vector<std::uint8_t>& b, std::uint32_t v, bool big) {
    big ? b.insert(b.end(), {std::uint8_t(v >> 8), std::uint8_t(v)})
        : b.insert(b.end(), {std::uint8_t(v), std::uint8_t(v >> 8)});
}
void put32(std::vector<std::uint8_t>& b, std::uint32_t v, bool big) {
    if (big) {
        put16(b, v >> 16, true);
        put16(b, v & 0xFFFF, true);
    } else {
        put16(b, v & 0xFFFF, false);
        put16(b, v >> 16, false);
    }
}

void check(int result, const char* what) {
    if (result < 0) {
        throw std::runtime_error(std::string("ffmpeg: ") + what);
    }
}

} // namespace

std::vector<std::uint8_t> appleMakerNote(const std::map<std::uint16_t, std::string>& tags,
                                         bool bigEndian) {
    std::vector<std::uint8_t> b = {'A', 'p', 'p', 'l', 'e', ' ', 'i', 'O', 'S', 0, 0, 1};
    b.push_back(bigEndian ? 'M' : 'I');
    b.push_back(bigEndian ? 'M' : 'I');
    put16(b, static_cast<std::uint32_t>(tags.size()), bigEndian);
    std::uint32_t dataAt = 16 + 12 * static_cast<std::uint32_t>(tags.size()) + 4;
    std::vector<std::uint8_t> data;
    for (const auto& [tag, text] : tags) {
        put16(b, tag, bigEndian);
        put16(b, 2, bigEndian); // ASCII
        put32(b, static_cast<std::uint32_t>(text.size() + 1), bigEndian);
        if (text.size() + 1 <= 4) { // short values sit in the entry itself
            b.insert(b.end(), text.begin(), text.end());
            b.insert(b.end(), 4 - text.size(), 0);
            continue;
        }
        put32(b, dataAt + static_cast<std::uint32_t>(data.size()), bigEndian);
        data.insert(data.end(), text.begin(), text.end());
        data.push_back(0);
        if (data.size() % 2 != 0) {
            data.push_back(0);
        }
    }
    put32(b, 0, bigEndian);
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

// Qt and exiv2 take names as text; files are made under a plain name first
// and then moved to theirs, which may hold any bytes.
fs::path scratchName(const char* extension) {
    static std::atomic<int> counter{0};
    return fs::temp_directory_path() / ("quillaby-fixture-" + std::to_string(::getpid()) + "-" +
                                        std::to_string(++counter) + extension);
}

void moveInto(const fs::path& from, const fs::path& to) {
    fs::create_directories(to.parent_path());
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    fs::remove(from);
}

void fillMetadata(Exiv2::ExifData& exif, Exiv2::XmpData& xmp, const PhotoMeta& meta) {
    if (!meta.dateTimeOriginal.empty()) {
        exif["Exif.Photo.DateTimeOriginal"] = meta.dateTimeOriginal;
    }
    if (!meta.subSeconds.empty()) {
        exif["Exif.Photo.SubSecTimeOriginal"] = meta.subSeconds;
    }
    if (!meta.offset.empty()) {
        exif["Exif.Photo.OffsetTimeOriginal"] = meta.offset;
    }
    if (meta.orientation != 0) {
        exif["Exif.Image.Orientation"] = static_cast<std::uint16_t>(meta.orientation);
    }
    if (meta.exifRating) {
        exif["Exif.Image.Rating"] = static_cast<std::uint16_t>(*meta.exifRating);
    }
    if (!meta.exifUserComment.empty()) {
        exif["Exif.Photo.UserComment"] = "charset=Ascii " + meta.exifUserComment;
    }
    if (!meta.appleMakerNote.empty()) {
        exif["Exif.Image.Make"] = "Apple";
        const auto block = appleMakerNote(meta.appleMakerNote);
        Exiv2::DataValue value(Exiv2::undefined);
        value.read(block.data(), static_cast<long>(block.size()), Exiv2::bigEndian);
        exif.add(Exiv2::ExifKey("Exif.Photo.MakerNote"), &value);
    }
    if (meta.xmpRating) {
        xmp["Xmp.xmp.Rating"] = std::to_string(*meta.xmpRating);
    }
    if (!meta.xmpUserComment.empty()) {
        xmp["Xmp.exif.UserComment"] = "lang=\"x-default\" " + meta.xmpUserComment;
    }
    if (!meta.xmpCreateDate.empty()) {
        xmp["Xmp.xmp.CreateDate"] = meta.xmpCreateDate;
    }
    if (!meta.burstId.empty()) {
        xmp["Xmp.GCamera.BurstID"] = meta.burstId;
    }
    if (meta.burstPrimary) {
        xmp["Xmp.GCamera.BurstPrimary"] = "1";
    }
    if (meta.motionPhoto) {
        xmp["Xmp.GCamera.MotionPhoto"] = "1";
    }
    if (meta.pickLabel) {
        xmp["Xmp.digiKam.PickLabel"] = std::to_string(*meta.pickLabel);
    }
}

void writeJpeg(const fs::path& target, int width, int height, const PhotoMeta& meta, int shade) {
    const fs::path file = scratchName(".jpg");
    if (!drawn(width, height, shade).save(QString::fromStdString(file.string()), "JPEG", 85)) {
        throw std::runtime_error("cannot save " + file.string());
    }
    MetadataReader::prepareExiv2();
    auto image = Exiv2::ImageFactory::open(file.string());
    image->readMetadata();
    fillMetadata(image->exifData(), image->xmpData(), meta);
    image->writeMetadata();
    moveInto(file, target);
}

void writeHeic(const fs::path& target, int width, int height, const PhotoMeta& meta) {
#if defined(__SANITIZE_ADDRESS__)
    // x265 keeps a few bytes for the life of the process; not ours to free.
    __lsan::ScopedDisabler keptByTheEncoder;
#endif
    heif_context* ctx = heif_context_alloc();
    heif_image* image = nullptr;
    auto ok = [](heif_error e, const char* what) {
        if (e.code != heif_error_Ok) {
            throw std::runtime_error(std::string("libheif: ") + what + ": " + e.message);
        }
    };
    ok(heif_image_create(width, height, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image),
       "image");
    ok(heif_image_add_plane(image, heif_channel_interleaved, width, height, 8), "plane");
    int stride = 0;
    std::uint8_t* pixels = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = pixels + y * stride + x * 3;
            p[0] = static_cast<std::uint8_t>(x * 255 / std::max(1, width - 1));
            p[1] = static_cast<std::uint8_t>(y * 255 / std::max(1, height - 1));
            p[2] = 90;
        }
    }
    heif_encoder* encoder = nullptr;
    ok(heif_context_get_encoder_for_format(ctx, heif_compression_HEVC, &encoder), "encoder");
    heif_encoder_set_lossy_quality(encoder, 60);
    heif_image_handle* handle = nullptr;
    ok(heif_context_encode_image(ctx, image, encoder, nullptr, &handle), "encode");
    MetadataReader::prepareExiv2();
    Exiv2::ExifData exif;
    Exiv2::XmpData xmp;
    fillMetadata(exif, xmp, meta);
    if (!exif.empty()) {
        Exiv2::Blob blob;
        Exiv2::ExifParser::encode(blob, Exiv2::bigEndian, exif);
        ok(heif_context_add_exif_metadata(ctx, handle, blob.data(), static_cast<int>(blob.size())),
           "exif");
    }
    if (!xmp.empty()) {
        std::string packet;
        Exiv2::XmpParser::encode(packet, xmp);
        ok(heif_context_add_XMP_metadata(ctx, handle, packet.data(),
                                         static_cast<int>(packet.size())),
           "xmp");
    }
    const fs::path file = scratchName(".heic");
    ok(heif_context_write_to_file(ctx, file.c_str()), "write");
    heif_image_handle_release(handle);
    heif_encoder_release(encoder);
    heif_image_release(image);
    heif_context_free(ctx);
    moveInto(file, target);
}

void writePng(const fs::path& target, int width, int height, const std::string& software) {
    const fs::path file = scratchName(".png");
    QImage image = drawn(width, height, 3);
    if (!software.empty()) {
        image.setText("Software", QString::fromStdString(software));
    }
    if (!image.save(QString::fromStdString(file.string()), "PNG")) {
        throw std::runtime_error("cannot save " + file.string());
    }
    moveInto(file, target);
}

void writeVideo(const fs::path& file, const VideoRecipe& recipe) {
    fs::create_directories(file.parent_path());
    AVFormatContext* oc = nullptr;
    check(avformat_alloc_output_context2(&oc, nullptr, recipe.quickTime ? "mov" : "mp4",
                                         file.c_str()),
          "output");
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    AVStream* stream = avformat_new_stream(oc, nullptr);
    AVCodecContext* enc = avcodec_alloc_context3(codec);
    enc->width = recipe.width;
    enc->height = recipe.height;
    enc->time_base = AVRational{1, recipe.fps};
    enc->framerate = AVRational{recipe.fps, 1};
    enc->pix_fmt = AV_PIX_FMT_YUV420P;
    enc->gop_size = 5;
    if ((oc->oformat->flags & AVFMT_GLOBALHEADER) != 0) {
        enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    check(avcodec_open2(enc, codec, nullptr), "encoder");
    check(avcodec_parameters_from_context(stream->codecpar, enc), "parameters");
    stream->time_base = enc->time_base;
    if (recipe.rotation != 0) {
        auto* matrix = reinterpret_cast<std::int32_t*>(
            av_stream_new_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, sizeof(std::int32_t) * 9));
        // The matrix that makes a player turn the picture clockwise by rotation.
        av_display_rotation_set(matrix, recipe.rotation);
    }
    for (const auto& [key, value] : recipe.metadata) {
        av_dict_set(&oc->metadata, key.c_str(), value.c_str(), 0);
    }
    check(avio_open(&oc->pb, file.c_str(), AVIO_FLAG_WRITE), "open");
    AVDictionary* options = nullptr;
    av_dict_set(&options, "movflags", "use_metadata_tags", 0);
    check(avformat_write_header(oc, &options), "header");
    av_dict_free(&options);
    // The muxer puts its own name in "encoder" when the header is written;
    // the tag asked for is written with the trailer.
    if (auto it = recipe.metadata.find("encoder"); it != recipe.metadata.end()) {
        av_dict_set(&oc->metadata, "encoder", it->second.c_str(), 0);
    }

    AVFrame* frame = av_frame_alloc();
    frame->format = enc->pix_fmt;
    frame->width = enc->width;
    frame->height = enc->height;
    check(av_frame_get_buffer(frame, 0), "frame");
    AVPacket* packet = av_packet_alloc();
    auto drain = [&] {
        while (avcodec_receive_packet(enc, packet) == 0) {
            av_packet_rescale_ts(packet, enc->time_base, stream->time_base);
            packet->stream_index = stream->index;
            check(av_interleaved_write_frame(oc, packet), "write");
        }
    };
    for (int i = 0; i < recipe.frames; ++i) {
        check(av_frame_make_writable(frame), "writable");
        for (int y = 0; y < enc->height; ++y) {
            for (int x = 0; x < enc->width; ++x) {
                frame->data[0][y * frame->linesize[0] + x] =
                    static_cast<std::uint8_t>(x < enc->width / 2 ? 40 : 220);
            }
        }
        for (int y = 0; y < enc->height / 2; ++y) {
            for (int x = 0; x < enc->width / 2; ++x) {
                frame->data[1][y * frame->linesize[1] + x] = static_cast<std::uint8_t>(128 + i);
                frame->data[2][y * frame->linesize[2] + x] = 128;
            }
        }
        frame->pts = i;
        check(avcodec_send_frame(enc, frame), "send");
        drain();
    }
    avcodec_send_frame(enc, nullptr);
    drain();
    check(av_write_trailer(oc), "trailer");
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&enc);
    avio_closep(&oc->pb);
    avformat_free_context(oc);
}

bool ffmpeg(const std::string& arguments) {
    const std::string command =
        "ffmpeg -nostdin -hide_banner -loglevel error -y " + arguments + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

std::string quoted(const std::filesystem::path& path) {
    std::string out = "'";
    for (char c : path.string()) {
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return out + "'";
}

bool dropFrames(const std::filesystem::path& file) {
    const std::string bytes = readFile(file);
    const auto at = bytes.find("mdat");
    if (at == std::string::npos) {
        return false;
    }
    std::filesystem::resize_file(file, at + 4);
    return true;
}

} // namespace quillaby::testing
