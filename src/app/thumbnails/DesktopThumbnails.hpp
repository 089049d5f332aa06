// DesktopThumbnails: the thumbnail cache the desktop shares (the freedesktop
// Thumbnail Managing Standard): <root>/{normal,large,x-large}/<md5 of the
// file URI>.png, each PNG carrying Thumb::URI and Thumb::MTime. File managers
// and Quillaby reuse each other's entries. An entry counts only while its
// URI and modification time match the file; anything else (stale, corrupt,
// unreadable) is ignored and may be overwritten. Entries are written through
// a temporary file and a rename, mode 0600, in folders of mode 0700, with
// both keys as uncompressed tEXt chunks: GLib's reader (and so every GNOME
// file manager) takes no other form. Compressed keys, as older versions of
// Quillaby wrote them, are still read. Only the normal and large buckets are
// written, the sizes the tiles use; larger entries others wrote are read.
//
// Stateless apart from the root; safe to use from several threads.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <QByteArray>
#include <QImage>
#include <utility>
#include <vector>

namespace quillaby {

class DesktopThumbnails {
public:
    // The sizes of the standard's folders, smallest first (nominal longer side).
    struct Bucket {
        int side;
        const char* folder;
    };
    static constexpr std::array<Bucket, 3> kBuckets{
        {{128, "normal"}, {256, "large"}, {512, "x-large"}}};
    // The largest bucket Quillaby writes: a tile's double-resolution picture
    // fits it, and a larger picture would only fill the shared cache.
    static constexpr int kLargestWritten = 256;

    // root: the "thumbnails" folder.
    explicit DesktopThumbnails(std::filesystem::path root);

    // $XDG_CACHE_HOME/thumbnails (~/.cache/thumbnails).
    static std::filesystem::path defaultRoot();
    // The file's URI as the desktop spells it: "file://" and the absolute
    // path with every byte outside A-Z a-z 0-9 and -._~!$&'()*+,/:=@ escaped
    // as %XX (upper-case hex), as GLib does.
    static QByteArray fileUri(const std::filesystem::path& absolute);
    // The bucket a picture asked at side is written to: the smallest written
    // bucket not below side, else the largest written one while read() still
    // takes it for that side (half the pixels asked); nothing otherwise.
    static std::optional<int> bucketFor(int side);

    const std::filesystem::path& root() const { return root_; }
    // Where the entry of the file in the bucket of this side lives.
    std::filesystem::path entryPath(const std::filesystem::path& file, int bucketSide) const;

    // A valid entry for the file good enough to show at side pixels: the
    // bucket of that side or a larger one, else a smaller one of at least
    // half the side. Null when there is none.
    QImage read(const std::filesystem::path& file, int side) const;
    // Stores picture (fitted in the bucket's side by the caller) as the
    // file's entry in that bucket (normal or large). False when the bucket is
    // not one Quillaby writes or the file or the folder cannot be used.
    bool write(const std::filesystem::path& file, int bucketSide, const QImage& picture) const;

    // PNG bytes with the texts inserted as tEXt chunks right after the
    // header. Empty when png is not a PNG or a text cannot be stored
    // uncompressed (Latin-1, key of 1 to 79 bytes, no NUL).
    static QByteArray withTextChunks(const QByteArray& png,
                                     const std::vector<std::pair<QByteArray, QByteArray>>& texts);

private:
    QImage readEntry(const std::filesystem::path& file, const QByteArray& uri, long long mtime,
                     int bucketSide) const;

    std::filesystem::path root_;
};

} // namespace quillaby
