#include "LibraryMaker.hpp"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <exiv2/exiv2.hpp>
#include <iostream>
#include <mutex>
#include <QColor>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <thread>
#include <vector>

namespace quillaby::bench {

namespace fs = std::filesystem;

namespace {

std::vector<fs::path> sourcePictures(const fs::path& corpus) {
    std::vector<fs::path> out;
    for (const auto& e : fs::recursive_directory_iterator(corpus)) {
        const auto ext = e.path().extension().string();
        if (e.is_regular_file() &&
            (ext == ".jpg" || ext == ".jpeg" || ext == ".png" || ext == ".webp" || ext == ".JPG")) {
            out.push_back(e.path());
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

void setDate(const fs::path& file, int secondsFromStart) {
    try {
        auto image = Exiv2::ImageFactory::open(file.string());
        image->readMetadata();
        auto& exif = image->exifData();
        const long t = 1704067200L + secondsFromStart; // 2024-01-01
        const std::time_t tt = t;
        std::tm tm{};
        gmtime_r(&tt, &tm);
        char text[32];
        std::strftime(text, sizeof text, "%Y:%m:%d %H:%M:%S", &tm);
        exif["Exif.Photo.DateTimeOriginal"] = std::string(text);
        image->setExifData(exif);
        image->writeMetadata();
    } catch (const std::exception& e) {
        std::cerr << "exif: " << e.what() << "\n";
    }
}

} // namespace

int makeLibrary(const fs::path& corpus, const fs::path& videosCorpus, const fs::path& out,
                const LibraryPlan& plan) {
    const auto sources = sourcePictures(corpus);
    if (sources.empty()) {
        return 0;
    }
    fs::create_directories(out / "Camera");
    fs::create_directories(out / "Screenshots");
    fs::create_directories(out / "Videos");

    // Of every 20 photos: 1 exact copy of the previous, 3 burst shots, 1 screenshot.
    enum class Kind { photo, copy, burst, screenshot };
    const auto kindOf = [](int i) {
        switch (i % 20) {
        case 7:
            return Kind::copy;
        case 11:
        case 12:
        case 13:
            return Kind::burst;
        case 17:
            return Kind::screenshot;
        default:
            return Kind::photo;
        }
    };
    // Small pictures: every source is decoded and scaled once, not once per
    // photo, which would cost more than everything else.
    const bool small = static_cast<long>(plan.width) * plan.height <= 1'000'000;
    std::vector<QImage> scaled(small ? sources.size() : 0);
    const auto cover = [&](const QImage& src) {
        return src
            .scaled(plan.width, plan.height, Qt::KeepAspectRatioByExpanding,
                    Qt::SmoothTransformation)
            .copy(0, 0, plan.width, plan.height)
            .convertToFormat(QImage::Format_RGB32);
    };
    const auto read = [&](std::size_t at) {
        QImageReader reader(QString::fromStdString(sources[at].string()));
        reader.setAutoTransform(true);
        return reader.read();
    };
    std::atomic<int> next{0};
    std::atomic<int> written{0};
    std::mutex printLock;
    if (small) {
        std::vector<std::thread> readers;
        const auto readAll = [&] {
            for (std::size_t at = static_cast<std::size_t>(next++); at < sources.size();
                 at = static_cast<std::size_t>(next++)) {
                if (const QImage src = read(at); !src.isNull()) {
                    scaled[at] = cover(src);
                }
            }
        };
        for (unsigned t = 1; t < std::max(1u, std::thread::hardware_concurrency()); ++t) {
            readers.emplace_back(readAll);
        }
        readAll();
        for (auto& t : readers) {
            t.join();
        }
        next = 0;
    }
    // The painted mark and the screenshot scale with the picture.
    const double scale = plan.width / 4000.0;
    const auto work = [&] {
        for (int i = next++; i < plan.photos; i = next++) {
            const Kind kind = kindOf(i);
            const int seconds = i * 90;
            char name[96];
            if (kind == Kind::copy) {
                continue; // copied once every picture is written
            }
            const auto at =
                static_cast<std::size_t>((kind == Kind::burst ? i / 20 : i)) % sources.size();
            QImage src = small ? scaled[at] : read(at);
            if (src.isNull()) {
                continue;
            }
            if (kind == Kind::screenshot) {
                QImage shot = src.scaled(static_cast<int>(1920 * std::max(scale, 0.25)),
                                         static_cast<int>(1080 * std::max(scale, 0.25)),
                                         Qt::IgnoreAspectRatio, Qt::FastTransformation);
                std::snprintf(name, sizeof name, "Screenshots/Screenshot_%05d.png", i);
                shot.save(QString::fromStdString((out / name).string()), "PNG");
                written++;
                continue;
            }
            QImage big = small ? src : cover(src);
            QPainter p(&big);
            // A burst shot moves a little from one frame to the next.
            const int shift = static_cast<int>(
                (kind == Kind::burst ? (i % 20 - 10) * 20 : (i * 37) % 200) * scale);
            p.fillRect(shift, shift, static_cast<int>(300 * scale), static_cast<int>(200 * scale),
                       QColor::fromHsv((i * 53) % 360, 200, 220));
            p.end();
            if (kind == Kind::burst) {
                std::snprintf(name, sizeof name, "Camera/IMG_%05d_BURST%05d%s.jpg", i, i / 20,
                              i % 20 == 11 ? "_COVER" : "");
            } else {
                std::snprintf(name, sizeof name, "Camera/IMG_%05d.jpg", i);
            }
            const fs::path file = out / name;
            big.save(QString::fromStdString(file.string()), "JPEG", 88);
            setDate(file, kind == Kind::burst ? (i / 20) * 1800 + i % 20 : seconds);
            written++;
            if (i % 100 == 0) {
                std::lock_guard lock(printLock);
                std::cerr << "made " << i << " of " << plan.photos << "\n";
            }
        }
    };
    std::vector<std::thread> pool;
    const unsigned n = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned t = 1; t < n; ++t) {
        pool.emplace_back(work);
    }
    work();
    for (auto& t : pool) {
        t.join();
    }

    for (int i = 0; i < plan.photos; ++i) {
        if (kindOf(i) == Kind::copy) {
            char name[64], prev[64];
            std::snprintf(name, sizeof name, "Camera/IMG_%05d.jpg", i);
            std::snprintf(prev, sizeof prev, "Camera/IMG_%05d.jpg", i - 1);
            std::error_code ec;
            fs::copy_file(out / prev, out / name, fs::copy_options::overwrite_existing, ec);
            written += !ec;
        }
    }

    std::vector<fs::path> videos;
    for (const auto& e : fs::recursive_directory_iterator(videosCorpus)) {
        const auto ext = e.path().extension().string();
        if (e.is_regular_file() && (ext == ".mp4" || ext == ".avi" || ext == ".mkv") &&
            fs::file_size(e.path()) < 50'000'000) {
            videos.push_back(e.path());
        }
    }
    std::sort(videos.begin(), videos.end());
    for (int v = 0; v < plan.videos && !videos.empty(); ++v) {
        const auto& src = videos[static_cast<std::size_t>(v) % videos.size()];
        char name[64];
        std::snprintf(name, sizeof name, "Videos/VID_%03d%s", v, src.extension().c_str());
        std::error_code ec;
        fs::copy_file(src, out / name, fs::copy_options::overwrite_existing, ec);
        written += !ec;
    }
    return written;
}

} // namespace quillaby::bench
