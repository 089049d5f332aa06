// ThumbUrl: the addresses QML gives an Image to show an item's thumbnail
// through the "thumb" image provider, and the way back to the item.
// Identifiers and paths are raw bytes (a file name need not be UTF-8), so
// they travel percent-encoded: every byte sequence round-trips.
#pragma once

#include <optional>
#include <QString>
#include <string>

namespace quillaby::ThumbUrl {

// What a thumbnail shows: a library asset (by identifier) or a file (by path).
struct Target {
    enum class Kind { asset, file };
    Kind kind = Kind::asset;
    std::string value; // the identifier or the absolute path, raw bytes

    bool operator==(const Target&) const = default;
};

// "image://thumb/asset/<percent-encoded bytes of id>"
QString forAsset(const std::string& id);
// "image://thumb/file/<percent-encoded bytes of path>"
QString forFile(const std::string& path);

// The target of an image provider's id (the address after "image://thumb/",
// as the engine passes it: it may have decoded UTF-8 escapes into text).
// Nothing when the id names no kind.
std::optional<Target> parse(const QString& providerId);

// The memory cache's key of a target at a side in pixels: the identifier or
// path, "#" and the side in decimal. (Asset identifiers are relative, file
// paths absolute, so the two never share a key.)
std::string cacheKey(const Target& target, int side);

} // namespace quillaby::ThumbUrl
