// media_throughput_bench [CORPUS]: pictures decoded and measured per second,
// as the scanner does it (decode to 360 px with embedded previews allowed,
// then PhotoMeasure with the descriptor), on one core and on two, for
// 12 MP JPEG and HEIC files and 2 MP PNG and WebP files made from corpus
// photographs in a temporary folder. Beside them: `djpeg -scale 1/8` on the
// same JPEG files, the limit a DCT-scaled decoder can reach, and how far the
// measurements move when a HEIC file's 320 px thumbnail stands in for it.
#include "core/image/FeatureDistance.hpp"
#include "media/ImageDecoder.hpp"
#include "media/PhotoMeasure.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <libheif/heif.h>
#include <QImage>
#include <QString>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;
using namespace quillaby;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kMeasureSide = 360;
const char* kSources[] = {"palapeli-data/european-honey-bee.jpg",
                          "palapeli-data/castle-maintenon.jpg",
                          "gcompris-qt-data/gcompris-extract_resource_toucan.webp"};

heif_error writeFile(heif_context*, const void* data, size_t size, void* userdata) {
    static_cast<std::ofstream*>(userdata)->write(static_cast<const char*>(data),
                                                 static_cast<std::streamsize>(size));
    return {heif_error_Ok, heif_suberror_Unspecified, ""};
}

heif_image* heifImage(const QImage& rgb) {
    heif_image* image = nullptr;
    heif_image_create(rgb.width(), rgb.height(), heif_colorspace_RGB, heif_chroma_interleaved_RGB,
                      &image);
    heif_image_add_plane(image, heif_channel_interleaved, rgb.width(), rgb.height(), 8);
    int stride = 0;
    std::uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    for (int y = 0; y < rgb.height(); ++y) {
        std::memcpy(plane + static_cast<std::size_t>(y) * stride, rgb.constScanLine(y),
                    static_cast<std::size_t>(rgb.width()) * 3);
    }
    return image;
}

// A HEIC file as phones write them: the photo and a 320 px thumbnail.
bool writeHeic(const QImage& image, const fs::path& path) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    heif_context* ctx = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    heif_context_get_encoder_for_format(ctx, heif_compression_HEVC, &encoder);
    heif_encoder_set_lossy_quality(encoder, 85);
    heif_image* full = heifImage(rgb);
    heif_image_handle* handle = nullptr;
    bool ok = heif_context_encode_image(ctx, full, encoder, nullptr, &handle).code == heif_error_Ok;
    heif_image_handle* thumb = nullptr;
    ok = ok &&
         heif_context_encode_thumbnail(ctx, full, handle, encoder, nullptr, 320, &thumb).code ==
             heif_error_Ok;
    std::ofstream out(path, std::ios::binary);
    heif_writer writer{1, writeFile};
    ok = ok && heif_context_write(ctx, &writer, &out).code == heif_error_Ok;
    heif_image_handle_release(thumb);
    heif_image_handle_release(handle);
    heif_image_release(full);
    heif_encoder_release(encoder);
    heif_context_free(ctx);
    return ok;
}

struct Set {
    const char* name;
    std::vector<fs::path> files;
    DecodeOptions options;
};

// Seconds per picture for decoding + measuring every file `rounds` times on `threads` threads.
double timeMeasuring(const Set& set, int threads, int rounds) {
    const auto t0 = Clock::now();
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) {
        pool.emplace_back([&, t] {
            for (int r = 0; r < rounds; ++r) {
                for (std::size_t i = static_cast<std::size_t>(t); i < set.files.size();
                     i += static_cast<std::size_t>(threads)) {
                    const auto p = decodeImage(set.files[i], kMeasureSide, set.options);
                    if (!p) {
                        std::fprintf(stderr, "could not decode %s\n", set.files[i].c_str());
                        std::exit(1);
                    }
                    const PhotoMeasure m = PhotoMeasure::measure(*p, true);
                    if (!m.print) {
                        std::exit(1);
                    }
                }
            }
        });
    }
    for (auto& t : pool) {
        t.join();
    }
    return std::chrono::duration<double>(Clock::now() - t0).count() /
           (static_cast<double>(set.files.size()) * rounds);
}

double timeDecodingOnly(const Set& set, int rounds) {
    const auto t0 = Clock::now();
    for (int r = 0; r < rounds; ++r) {
        for (const auto& f : set.files) {
            if (!decodeImage(f, kMeasureSide, set.options)) {
                std::exit(1);
            }
        }
    }
    return std::chrono::duration<double>(Clock::now() - t0).count() /
           (static_cast<double>(set.files.size()) * rounds);
}

// Seconds per run of `djpeg -scale 1/8 -outfile /dev/null FILE`, process start included.
double timeDjpeg(const std::vector<fs::path>& files, int rounds) {
    const auto t0 = Clock::now();
    for (int r = 0; r < rounds; ++r) {
        for (const auto& f : files) {
            std::string file = f.string();
            char djpeg[] = "djpeg", scale[] = "-scale", eighth[] = "1/8", outfile[] = "-outfile",
                 null[] = "/dev/null";
            char* argv[] = {djpeg, scale, eighth, outfile, null, file.data(), nullptr};
            pid_t pid = 0;
            if (posix_spawnp(&pid, "djpeg", nullptr, nullptr, argv, environ) != 0) {
                return -1;
            }
            int status = 0;
            waitpid(pid, &status, 0);
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
                return -1;
            }
        }
    }
    return std::chrono::duration<double>(Clock::now() - t0).count() /
           (static_cast<double>(files.size()) * rounds);
}

} // namespace

int main(int argc, char** argv) {
    const char* env = std::getenv("QUILLABY_CORPUS");
    const fs::path corpus = argc > 1 ? fs::path(argv[1]) : env ? fs::path(env) : fs::path();
    if (corpus.empty() || !fs::exists(corpus / "photos" / kSources[0])) {
        std::fprintf(stderr,
                     "media_throughput_bench: corpus not found%s%s.\n"
                     "Pass the corpus folder (the one holding photos/) as the argument or set\n"
                     "QUILLABY_CORPUS, e.g. QUILLABY_CORPUS=/work/shared/corpus.\n",
                     corpus.empty() ? "" : " at ", corpus.string().c_str());
        return 2;
    }
    const fs::path temp =
        fs::temp_directory_path() / ("quillaby-throughput-bench-" + std::to_string(::getpid()));
    fs::create_directories(temp);
    std::printf("making test files from %s in %s ...\n", corpus.c_str(), temp.c_str());
    std::fflush(stdout);

    Set jpeg{"12 MP JPEG (4032 x 3024)", {}, {.allowEmbeddedPreview = true}};
    Set heic{"12 MP HEIC, 320 px thumbnail", {}, {.allowEmbeddedPreview = true}};
    Set heicFull{"12 MP HEIC, full decode", {}, {}};
    Set png{"2 MP PNG (1632 x 1224)", {}, {.allowEmbeddedPreview = true}};
    Set webp{"2 MP WebP (1632 x 1224)", {}, {.allowEmbeddedPreview = true}};
    for (const char* source : kSources) {
        QImage image(QString::fromStdString((corpus / "photos" / source).string()));
        if (image.isNull()) {
            std::fprintf(stderr, "cannot read %s\n", source);
            return 1;
        }
        const std::string stem = fs::path(source).stem().string();
        const QImage big =
            image.scaled(4032, 3024, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const QImage medium =
            image.scaled(1632, 1224, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        jpeg.files.push_back(temp / (stem + ".jpg"));
        big.save(QString::fromStdString(jpeg.files.back().string()), "jpg", 92);
        heic.files.push_back(temp / (stem + ".heic"));
        if (!writeHeic(big, heic.files.back())) {
            std::fprintf(stderr, "cannot encode HEIC\n");
            return 1;
        }
        png.files.push_back(temp / (stem + ".png"));
        medium.save(QString::fromStdString(png.files.back().string()), "png");
        webp.files.push_back(temp / (stem + ".webp"));
        medium.save(QString::fromStdString(webp.files.back().string()), "webp", 90);
    }
    heicFull.files = heic.files;

    std::printf(
        "\nthroughput (decode to 360 px + grey + signature + descriptor), %u hardware threads:\n",
        std::thread::hardware_concurrency());
    std::printf("  %-32s %12s %12s %14s %14s\n", "files", "ms/picture", "decode ms", "pictures/s 1",
                "pictures/s 2");
    for (const Set* set : {&jpeg, &heic, &heicFull, &png, &webp}) {
        const int rounds = set == &heicFull ? 1 : 5;
        timeMeasuring(*set, 1, 1); // warm the page cache and the plugins
        const double one = timeMeasuring(*set, 1, rounds);
        const double two = timeMeasuring(*set, 2, rounds);
        const double decode = timeDecodingOnly(*set, rounds);
        std::printf("  %-32s %12.1f %12.1f %14.1f %14.1f\n", set->name, one * 1000, decode * 1000,
                    1 / one, 1 / two);
    }

    // The measuring alone, on a picture of the measuring size.
    {
        const auto p = decodeImage(jpeg.files.front(), kMeasureSide);
        const int rounds = 200;
        const auto t0 = Clock::now();
        for (int r = 0; r < rounds; ++r) {
            if (!PhotoMeasure::measure(*p, true).print) {
                return 1;
            }
        }
        const double each = std::chrono::duration<double>(Clock::now() - t0).count() / rounds;
        std::printf(
            "\nmeasuring alone (grey 256, signature, descriptor) on a %d x %d picture: %.2f ms\n",
            p->width, p->height, each * 1000);
    }

    // The limit: libjpeg-turbo's own tool decoding at 1/8 scale.
    const double djpeg = timeDjpeg(jpeg.files, 5);
    const fs::path tiny = temp / "tiny.jpg";
    QImage(8, 8, QImage::Format_RGB888).save(QString::fromStdString(tiny.string()), "jpg");
    const double spawn = timeDjpeg({tiny}, 15);
    const double ours = timeMeasuring(jpeg, 1, 5);
    if (djpeg > 0) {
        std::printf("djpeg -scale 1/8 on the 12 MP JPEG files: %.1f ms per file (%.1f ms of it "
                    "starting the "
                    "process, timed on an 8 x 8 file)\n",
                    djpeg * 1000, spawn * 1000);
        std::printf("measuring a 12 MP JPEG: %.1f ms = %.2f x djpeg, %.2f x djpeg without its "
                    "process start\n",
                    ours * 1000, ours / djpeg, ours / std::max(1e-9, djpeg - spawn));
    } else {
        std::printf("\ndjpeg not found (package libjpeg-turbo-progs): no baseline\n");
    }

    // What the thumbnail changes in the measurements.
    std::printf("\nHEIC thumbnail (320 px) against the full photo, measured the same way:\n");
    for (const auto& f : heic.files) {
        const auto full = PhotoMeasure::measure(*decodeImage(f, kMeasureSide), true);
        const auto thumb = PhotoMeasure::measure(
            *decodeImage(f, kMeasureSide, {.allowEmbeddedPreview = true}), true);
        double sigDiff = 0;
        for (std::size_t i = 0; i < 256; ++i) {
            sigDiff += std::abs(int((*full.sig)[i]) - int((*thumb.sig)[i]));
        }
        std::printf("  %-28s descriptor distance %.3f, signature mean |diff| %.2f, sharpness %.0f "
                    "-> %.0f, contrast "
                    "%.1f -> %.1f\n",
                    f.filename().c_str(), featureDistance(*full.print, *thumb.print), sigDiff / 256,
                    full.sharpness, thumb.sharpness, full.contrast, thumb.contrast);
    }
    fs::remove_all(temp);
    return 0;
}
