#include "app/thumbnails/DesktopThumbnails.hpp"

#include <cerrno>
#include <fcntl.h>
#include <QBuffer>
#include <QCryptographicHash>
#include <QStandardPaths>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace fs = std::filesystem;

namespace quillaby {

namespace {

// The modification time in whole seconds, as the standard stores it.
std::optional<long long> mtimeOf(const fs::path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return static_cast<long long>(st.st_mtime);
}

const char* folderOf(int bucketSide) {
    for (const auto& b : DesktopThumbnails::kBuckets)
        if (b.side == bucketSide)
            return b.folder;
    return nullptr;
}

// Creates the folder (and the root) with mode 0700 when missing, and the
// cache folder above them (a new account may not have one yet).
bool ensurePrivateFolder(const fs::path& folder) {
    std::error_code ignored;
    fs::create_directories(folder.parent_path().parent_path(), ignored);
    for (const fs::path& p : {folder.parent_path(), folder}) {
        if (::mkdir(p.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    struct stat st {};
    return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool writeAll(int fd, const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n =
            ::write(fd, bytes.constData() + done, static_cast<std::size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

void appendBigEndian(QByteArray& out, quint32 n) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.append(static_cast<char>((n >> shift) & 0xff));
}

// A PNG chunk: length, type, data, and the CRC-32 of type and data.
QByteArray chunk(const char type[4], const QByteArray& data) {
    QByteArray out;
    appendBigEndian(out, static_cast<quint32>(data.size()));
    const QByteArray typed = QByteArray(type, 4) + data;
    out.append(typed);
    appendBigEndian(
        out, static_cast<quint32>(::crc32(0, reinterpret_cast<const Bytef*>(typed.constData()),
                                          static_cast<uInt>(typed.size()))));
    return out;
}

} // namespace

DesktopThumbnails::DesktopThumbnails(fs::path root) : root_(std::move(root)) {}

fs::path DesktopThumbnails::defaultRoot() {
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    return fs::path(cache.toStdString()) / "thumbnails";
}

QByteArray DesktopThumbnails::fileUri(const fs::path& absolute) {
    const std::string& s = absolute.native();
    const QByteArray path(s.data(), static_cast<qsizetype>(s.size()));
    return QByteArrayLiteral("file://") + path.toPercentEncoding("!$&'()*+,/:=@");
}

std::optional<int> DesktopThumbnails::bucketFor(int side) {
    for (const auto& b : kBuckets)
        if (b.side <= kLargestWritten && side <= b.side)
            return b.side;
    if (side <= kLargestWritten * 2)
        return kLargestWritten;
    return std::nullopt;
}

QByteArray
DesktopThumbnails::withTextChunks(const QByteArray& png,
                                  const std::vector<std::pair<QByteArray, QByteArray>>& texts) {
    // The signature (8 bytes), then IHDR: length (4), type (4), 13 bytes, CRC (4).
    constexpr qsizetype kHeaderEnd = 8 + 4 + 4 + 13 + 4;
    if (png.size() < kHeaderEnd || !png.startsWith("\x89PNG\r\n\x1a\n") || png.mid(12, 4) != "IHDR")
        return {};
    QByteArray out = png.left(kHeaderEnd);
    for (const auto& [key, value] : texts) {
        if (key.isEmpty() || key.size() > 79 || key.contains('\0') || value.contains('\0'))
            return {};
        out.append(chunk("tEXt", key + '\0' + value));
    }
    out.append(png.mid(kHeaderEnd));
    return out;
}

fs::path DesktopThumbnails::entryPath(const fs::path& file, int bucketSide) const {
    const char* folder = folderOf(bucketSide);
    if (!folder)
        return {};
    const QByteArray md5 = QCryptographicHash::hash(fileUri(file), QCryptographicHash::Md5).toHex();
    return root_ / folder / (md5.toStdString() + ".png");
}

QImage DesktopThumbnails::readEntry(const fs::path& file, const QByteArray& uri, long long mtime,
                                    int bucketSide) const {
    // QImageReader::text cannot be used: it splits keys at the first ':'.
    QImage image;
    if (!image.load(QString::fromStdString(entryPath(file, bucketSide).string()), "PNG"))
        return {};
    if (image.text(QStringLiteral("Thumb::URI")).toLatin1() != uri)
        return {};
    bool ok = false;
    const long long stored = image.text(QStringLiteral("Thumb::MTime")).toLongLong(&ok);
    if (!ok || stored != mtime)
        return {};
    // A picture larger than its bucket was not written by a thumbnailer.
    if (std::max(image.width(), image.height()) > bucketSide)
        return {};
    return image;
}

QImage DesktopThumbnails::read(const fs::path& file, int side) const {
    const auto mtime = mtimeOf(file);
    if (!mtime || side <= 0)
        return {};
    const QByteArray uri = fileUri(file);
    // Large enough first, smallest of those first; then smaller ones that
    // still have half the pixels asked (a double-resolution request).
    for (const auto& b : kBuckets)
        if (b.side >= side)
            if (QImage image = readEntry(file, uri, *mtime, b.side); !image.isNull())
                return image;
    for (auto it = kBuckets.rbegin(); it != kBuckets.rend(); ++it)
        if (it->side < side && it->side * 2 >= side)
            if (QImage image = readEntry(file, uri, *mtime, it->side); !image.isNull())
                return image;
    return {};
}

bool DesktopThumbnails::write(const fs::path& file, int bucketSide, const QImage& picture) const {
    const char* folder = folderOf(bucketSide);
    const auto mtime = mtimeOf(file);
    if (!folder || bucketSide > kLargestWritten || !mtime || picture.isNull() ||
        !ensurePrivateFolder(root_ / folder))
        return false;
    // The pixels alone are encoded: Qt's writer would compress the long URI
    // (zTXt), so the keys are added by hand, and texts the picture came with
    // stay out of the entry.
    QImage image(picture.constBits(), picture.width(), picture.height(), picture.bytesPerLine(),
                 picture.format());
    image.setColorTable(picture.colorTable());
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return false;
    const QByteArray png = withTextChunks(encoded, {{"Thumb::URI", fileUri(file)},
                                                    {"Thumb::MTime", QByteArray::number(*mtime)},
                                                    {"Software", "Quillaby"}});
    if (png.isEmpty())
        return false;

    const fs::path target = entryPath(file, bucketSide);
    std::string temp = target.string() + ".XXXXXX";
    // mkstemp creates the file with mode 0600, as the standard asks.
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return false;
    const bool written = writeAll(fd, png);
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || ::rename(temp.c_str(), target.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

} // namespace quillaby
