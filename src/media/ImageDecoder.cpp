#include "media/ImageDecoder.hpp"

#include "media/Decoders.hpp"
#include "media/FileBytes.hpp"
#include "media/ImageHeader.hpp"

#include <algorithm>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>

namespace quillaby {

namespace {

constexpr std::int64_t kMB = 1024 * 1024;
// Memory all decodes together may hold at once (the files' bytes and the
// decoders' pictures), so that a scan stays well under half a gigabyte
// whatever the files and however many workers decode. A decode waits for
// its share; one that alone would need more than the whole is refused.
constexpr std::int64_t kDecodeBudget = 320 * kMB;
// A thread keeps a file buffer up to this size between files.
constexpr std::size_t kKeptBufferBytes = std::size_t{8} * 1024 * 1024;
// The first bytes, enough to recognise the format and read most headers.
constexpr std::size_t kHeadBytes = 64 * 1024;

class Budget {
public:
    bool acquire(std::int64_t cost) {
        if (cost > kDecodeBudget) {
            return false;
        }
        std::unique_lock lock(mutex_);
        freed_.wait(lock, [&] { return used_ + cost <= kDecodeBudget; });
        used_ += cost;
        return true;
    }
    void release(std::int64_t cost) {
        {
            std::lock_guard lock(mutex_);
            used_ -= cost;
        }
        freed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable freed_;
    std::int64_t used_ = 0;
};

Budget& budget() {
    static Budget shared;
    return shared;
}

// Holds a share of the budget for one decode.
class Share {
public:
    explicit Share(std::int64_t cost) : cost_(cost), held_(budget().acquire(cost)) {}
    ~Share() {
        if (held_) {
            budget().release(cost_);
        }
    }
    Share(const Share&) = delete;
    Share& operator=(const Share&) = delete;
    bool held() const { return held_; }

private:
    std::int64_t cost_;
    bool held_;
};

// What decoding may hold at its peak besides the file's bytes: a generous
// estimate from the stored size where the header gives it.
std::int64_t pictureCost(ImageFormat format, const std::optional<ImageHeader>& header,
                         std::int64_t fileBytes, int maxSide) {
    const std::int64_t pixels =
        header ? static_cast<std::int64_t>(header->width) * header->height : 0;
    const std::int64_t side = maxSide;
    switch (format) {
    case ImageFormat::jpeg:
        // Scaled in the DCT domain to at most about twice the asked side; a
        // progressive file holds the coefficients of the whole picture.
        return (header && header->progressive ? pixels * 4 : 0) +
               std::min(pixels, 4 * side * side) * 4 * 2;
    case ImageFormat::png:
    case ImageFormat::gif:
    case ImageFormat::webp:
    case ImageFormat::bmp:
    case ImageFormat::tiff:
        return pixels * 4 * 2; // the decoded picture and its converted copy
    case ImageFormat::heif:
        return std::max(fileBytes * 16, 64 * kMB); // decoded at full size
    case ImageFormat::raw:
        return fileBytes * 3 + 64 * kMB; // sensor data and a half-size picture
    case ImageFormat::unknown:
        break;
    }
    return 0;
}

} // namespace

std::optional<Picture> decodeImage(const std::filesystem::path& path, int maxSide,
                                   DecodeOptions options) {
    if (maxSide <= 0) {
        return std::nullopt;
    }
    const auto file = ReadOnlyFile::open(path);
    if (!file || file->size() == 0 || static_cast<std::uint64_t>(file->size()) > kMaxFileBytes) {
        return std::nullopt;
    }
    const auto head = file->read(kHeadBytes);
    const ImageFormat format = sniffImageFormat(head, path);
    if (format == ImageFormat::unknown) {
        return std::nullopt;
    }
    const auto header = parseImageHeader(head, path);
    const Share share(file->size() + pictureCost(format, header, file->size(), maxSide));
    if (!share.held()) {
        return std::nullopt; // more than a scan may hold at once
    }
    // Each decoding thread keeps its file buffer for the next file: fresh
    // memory for every file would be zeroed and faulted in each time.
    thread_local std::vector<std::uint8_t> buffer;
    struct Trim {
        ~Trim() {
            if (buffer.capacity() > kKeptBufferBytes) {
                std::vector<std::uint8_t>().swap(buffer);
            }
        }
    } trim;
    file->read(kMaxFileBytes, buffer);
    const std::span<const std::uint8_t> bytes = buffer;
    if (options.dropFromPageCache) {
        ::posix_fadvise(file->fd(), 0, 0, POSIX_FADV_DONTNEED);
    }
    switch (format) {
    case ImageFormat::jpeg:
        return detail::decodeJpeg(bytes, maxSide);
    case ImageFormat::heif:
        return detail::decodeHeif(bytes, maxSide, options.allowEmbeddedPreview);
    case ImageFormat::raw:
        return detail::decodeRaw(bytes, maxSide, options.allowEmbeddedPreview);
    case ImageFormat::png:
    case ImageFormat::gif:
    case ImageFormat::webp:
    case ImageFormat::bmp:
    case ImageFormat::tiff: {
        const auto whole = parseImageHeader(bytes, path);
        if (!whole) {
            return std::nullopt;
        }
        // Our own readers first: they scale while decoding. What they leave
        // (interlaced PNG, animated WebP, damaged files) goes to Qt's plugins,
        // which paint a damaged file half instead of failing: those are
        // checked first.
        if (format == ImageFormat::png) {
            if (auto p = detail::decodePng(bytes, whole->orientation, maxSide)) {
                return p;
            }
        } else if (format == ImageFormat::webp) {
            if (auto p = detail::decodeWebp(bytes, whole->orientation, maxSide)) {
                return p;
            }
        }
        if (!looksComplete(bytes, format)) {
            return std::nullopt;
        }
        return detail::decodeWithQt(bytes, format, whole->orientation, maxSide);
    }
    case ImageFormat::unknown:
        break;
    }
    return std::nullopt;
}

} // namespace quillaby
