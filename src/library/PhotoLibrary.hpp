// PhotoLibrary: every operation the photo side performs on the user's photo
// library. The real implementation is a folder tree (FolderLibrary); tests use
// InMemoryLibrary. Implementations are safe to call from several threads at
// once: properties, resources and pictures are asked from the scanner's
// worker threads. requestAuthorization and deleteAssets block while the user
// answers a prompt; call them off the GUI thread.
#pragma once

#include "core/Date.hpp"
#include "core/image/Picture.hpp"
#include "core/SkippedFile.hpp"
#include "core/Status.hpp"
#include "core/video/ClipDescriptor.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quillaby {

// The library's own authorisation states; PhotoAccess maps them for the app.
enum class LibraryAuthorization { notDetermined, denied, authorized, limited };

enum class AssetMediaType { unknown, image, video };

// Bits of AssetProperties::mediaSubtypes.
inline constexpr std::uint32_t kSubtypeScreenshot = 4;
inline constexpr std::uint32_t kSubtypeLivePhoto = 8;
inline constexpr std::uint32_t kSubtypeScreenRecording = 524288;
// Bits of AssetProperties::burstSelectionTypes.
inline constexpr std::uint32_t kBurstAutoPick = 1;
inline constexpr std::uint32_t kBurstUserPick = 2;

struct AssetProperties {
    std::string localIdentifier; // stable; for a folder library the path below the root
    AssetMediaType mediaType = AssetMediaType::unknown;
    OptionalDate creationDate;
    OptionalDate modificationDate;
    int pixelWidth = 0; // as displayed (orientation applied)
    int pixelHeight = 0;
    double duration = 0; // seconds
    bool favorite = false;
    std::uint32_t mediaSubtypes = 0;
    std::optional<std::string> burstIdentifier;
    std::uint32_t burstSelectionTypes = 0;
    bool representsBurst = false;

    bool operator==(const AssetProperties&) const = default;
};

struct AssetResource {
    std::string name; // file name (or a label for in-memory assets)
    std::optional<std::int64_t> fileSize;

    bool operator==(const AssetResource&) const = default;
};

enum class Delivery { highQuality, fast };

class PhotoLibrary {
public:
    virtual ~PhotoLibrary() = default;

    // The current authorisation; never prompts.
    virtual LibraryAuthorization authorizationStatus() const = 0;
    // Asks the user when not yet determined (through the service's prompt);
    // returns the status once answered. Blocks.
    virtual LibraryAuthorization requestAuthorization() = 0;

    // Every photo and video, oldest creation date first (undated last, ties
    // by identifier), every burst shot included. progress, when set, is told
    // how many files were looked at so far.
    virtual std::vector<AssetProperties>
    fetchAll(const std::function<void(std::size_t)>& progress = {}) = 0;
    // The assets as the library last listed them, from its own memory and
    // without looking at the files (in fetchAll's order); empty when it keeps
    // none. Whether they are still there is for the next fetchAll to tell.
    virtual std::vector<AssetProperties> fetchLast() { return {}; }
    // The assets that still exist among these identifiers, in the given order.
    virtual std::vector<AssetProperties> fetch(const std::vector<std::string>& ids) = 0;
    virtual std::vector<AssetResource> resources(const std::string& id) = 0;

    // The asset fitted inside side × side (aspect fit), orientation applied;
    // nothing when no picture can be made. Blocks.
    virtual std::optional<Picture> pictureForMeasuring(const std::string& id, int side,
                                                       Delivery delivery) = 0;
    // A picture filling side × side (aspect fill; the caller crops), for display.
    virtual std::optional<Picture> pictureForDisplay(const std::string& id, int side) = 0;

    // A video's clip descriptor (frames sampled over its length, decoded
    // small); nothing for a photo or a video that cannot be decoded. Blocks.
    virtual std::optional<ClipDescriptor> clipForMeasuring(const std::string& id) = 0;

    // Deletes the assets after the user confirms. A declined confirmation is
    // Status::cancelled; other failures may leave some assets deleted, so
    // callers fetch the identifiers afterwards to learn what is gone. Blocks.
    virtual Status deleteAssets(const std::vector<std::string>& ids) = 0;

    // Where a video can be played from (an absolute path); nothing otherwise.
    virtual std::optional<std::string> videoLocation(const std::string& id) = 0;

    // What the last fetchAll could not read (folders, files, files named as
    // pictures or videos that are neither), paths as identifiers are.
    virtual std::vector<SkippedFile> skipped() const { return {}; }
};

} // namespace quillaby
