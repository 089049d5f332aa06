#include "app/thumbnails/ThumbLoader.hpp"

#include "app/thumbnails/FileIcon.hpp"
#include "library/PhotoLibrary.hpp"
#include "media/ImageFile.hpp"

#include <algorithm>
#include <cmath>
#include <QRunnable>

namespace fs = std::filesystem;

namespace quillaby {

namespace {

// Files of unknown proportions are decoded this much larger than the side,
// so that a square crop of them still has the pixels asked for.
constexpr int kUnknownAspectFactor = 2;
// The longest a file's picture is made for a square, however thin it is.
constexpr int kMaxAspectFactor = 4;

QImage toImage(const Picture& picture) {
    if (!picture.isValid())
        return {};
    const bool rgba = picture.format == Picture::Format::Rgba8;
    const QImage view(picture.pixels.data(), picture.width, picture.height,
                      picture.width * picture.channels(),
                      rgba ? QImage::Format_RGBA8888 : QImage::Format_Grayscale8);
    return view.copy();
}

// The picture scaled down until its shorter side is side (it still covers a
// side × side square); smaller pictures are returned as they are.
QImage covering(const QImage& image, int side) {
    if (image.isNull() || std::min(image.width(), image.height()) <= side)
        return image;
    return image.scaled(side, side, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
}

// The picture scaled down to fit inside side × side.
QImage fitting(const QImage& image, int side) {
    if (image.isNull() || std::max(image.width(), image.height()) <= side)
        return image;
    return image.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

// The longer side to decode a file at so that its shorter side covers side.
int coveringLongSide(const fs::path& file, int side) {
    const auto size = ImageFile::pixelSize(file);
    if (size.width <= 0 || size.height <= 0)
        return side * kUnknownAspectFactor;
    const double ratio =
        static_cast<double>(std::max(size.width, size.height)) / std::min(size.width, size.height);
    return static_cast<int>(std::ceil(side * std::min<double>(ratio, kMaxAspectFactor)));
}

class LoadJob final : public QRunnable {
public:
    explicit LoadJob(std::function<void()> work) : work_(std::move(work)) {}
    void run() override { work_(); }

private:
    std::function<void()> work_;
};

} // namespace

ThumbLoader::ThumbLoader(Options options)
    : options_(std::move(options)), cache_(kMaxCount, kMaxCost) {
    if (options_.desktopCache)
        desktop_.emplace(*options_.desktopCache);
    if (options_.threads > 0)
        pool_.setMaxThreadCount(options_.threads);
    FileIcon::useFallbackThemeIfNone();
}

ThumbLoader::~ThumbLoader() {
    // Queued requests still answer (with nothing), so no owner waits forever.
    stopping_.store(true);
    pool_.waitForDone();
}

QImage ThumbLoader::cached(const ThumbUrl::Target& target, int side) {
    return cache_.find(ThumbUrl::cacheKey(target, side));
}

std::shared_ptr<ThumbLoader::Request> ThumbLoader::load(const ThumbUrl::Target& target, int side,
                                                        Done done) {
    auto request = std::make_shared<Request>();
    auto* job = new LoadJob([this, request, target, side, done = std::move(done)] {
        if (request->isCancelled() || stopping_.load()) {
            cancelled_.fetch_add(1);
            done({});
            return;
        }
        done(make(target, side));
    });
    pool_.start(job);
    return request;
}

QImage ThumbLoader::make(const ThumbUrl::Target& target, int side) {
    if (side <= 0)
        side = kDefaultSide;
    const std::string key = ThumbUrl::cacheKey(target, side);
    if (QImage image = cache_.find(key); !image.isNull())
        return image;

    const auto file = fileOf(target);
    const bool thumbnailable =
        file && (target.kind == ThumbUrl::Target::Kind::asset || ImageFile::isImage(*file));
    if (desktop_ && thumbnailable) {
        if (QImage shared = desktop_->read(*file, side); !shared.isNull()) {
            fromDesktop_.fetch_add(1);
            QImage image = covering(shared, side);
            cache_.insert(key, image, side);
            return image;
        }
    }
    QImage image = decode(target, thumbnailable ? file : std::nullopt, side);
    cache_.insert(key, image, side);
    return image;
}

QImage ThumbLoader::decode(const ThumbUrl::Target& target, const std::optional<fs::path>& file,
                           int side) {
    decoded_.fetch_add(1);
    // A picture small enough for the desktop cache is made at its bucket's
    // size (or the size asked, when that is larger), stored there for the
    // file manager, and scaled for the answer.
    // 0: the picture is too large for the desktop cache, or has no file.
    const int bucket = desktop_ && file ? DesktopThumbnails::bucketFor(side).value_or(0) : 0;
    QImage made;
    if (target.kind == ThumbUrl::Target::Kind::asset) {
        if (!options_.library)
            return {};
        if (auto picture = options_.library->pictureForDisplay(target.value, std::max(bucket, side)))
            made = toImage(*picture);
    } else {
        const fs::path path(target.value);
        if (!ImageFile::isImage(path))
            return FileIcon::forFile(path, side);
        const int longSide = bucket >= side ? bucket : coveringLongSide(path, side);
        if (auto picture = ImageFile::thumbnail(path, longSide))
            made = toImage(*picture);
    }
    if (made.isNull())
        return {};
    if (bucket > 0 && desktop_->write(*file, bucket, fitting(made, bucket)))
        desktopWrites_.fetch_add(1);
    return covering(made, side);
}

std::optional<fs::path> ThumbLoader::fileOf(const ThumbUrl::Target& target) const {
    if (target.kind == ThumbUrl::Target::Kind::file) {
        const fs::path path(target.value);
        if (path.is_absolute())
            return path;
        return std::nullopt;
    }
    return options_.assetFile ? options_.assetFile(target.value) : std::nullopt;
}

void ThumbLoader::waitForIdle() {
    pool_.waitForDone();
}

ThumbLoader::Counts ThumbLoader::counts() const {
    return {decoded_.load(), fromDesktop_.load(), desktopWrites_.load(), cancelled_.load()};
}

} // namespace quillaby
