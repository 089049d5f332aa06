// FolderLibrary: the photo library on Linux, a folder tree the user chose
// (the Pictures folder is offered first). Every photo and video file below
// the root is an asset or a resource of one (Live Photo pairs, sidecars);
// identifiers are paths below the root, raw bytes. The chosen root and the
// user's answer are kept in the settings store under "library/root" and
// "library/answer". File facts are kept in a LibraryIndex so that listing an
// unchanged library reads no file contents. Deleting asks the ConfirmPrompt,
// then moves every resource to the Trash.
//
// Thread-safety: every member may be called from any thread; listings and
// deletions run one at a time; pictures are made concurrently.
// requestAuthorization, reconsiderAccess and deleteAssets block on prompts.
#pragma once

#include "core/SettingsStore.hpp"
#include "library/index/AssetGrouping.hpp"
#include "library/PhotoLibrary.hpp"
#include "library/prompts/AccessPrompt.hpp"
#include "library/prompts/ConfirmPrompt.hpp"
#include "library/trash/TrashCan.hpp"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

namespace quillaby {

class LibraryIndex;

class FolderLibrary final : public PhotoLibrary {
public:
    static constexpr const char* kRootKey = "library/root";
    static constexpr const char* kAnswerKey = "library/answer"; // "allowed" or "denied"

    struct Options {
        // The index file; empty: LibraryIndex::defaultPath().
        std::filesystem::path indexFile;
        // False keeps the index in memory only.
        bool persistentIndex = true;
        // The root offered before the user chose one; empty: the XDG Pictures folder.
        std::filesystem::path defaultRoot;
        // Told of every file whose contents are opened (tests count reads).
        std::function<void(const std::filesystem::path&)> onFileRead;
        // Threads reading file facts during a listing; 0: one per core.
        unsigned readers = 0;
        // A root given by the caller (the command line's --library): access
        // is granted without asking and nothing is written to the settings.
        std::optional<std::filesystem::path> grantedRoot;
    };

    FolderLibrary(SettingsStore& settings, AccessPrompt& accessPrompt, ConfirmPrompt& confirmPrompt,
                  TrashCan& trashCan, Options options);
    FolderLibrary(SettingsStore& settings, AccessPrompt& accessPrompt, ConfirmPrompt& confirmPrompt,
                  TrashCan& trashCan);
    ~FolderLibrary() override;
    FolderLibrary(const FolderLibrary&) = delete;
    FolderLibrary& operator=(const FolderLibrary&) = delete;

    // The XDG Pictures folder (QStandardPaths::PicturesLocation).
    static std::filesystem::path picturesFolder();

    // The library's root folder: the chosen one, else the default.
    std::filesystem::path root() const;
    // Shows the access prompt again whatever was answered before (the
    // banner's "Open Settings"); returns the new status.
    LibraryAuthorization reconsiderAccess();
    // The user's answer for the root: allowed, refused, or never asked.
    std::optional<bool> answer() const;
    // Withdraws the permission, as "Don't Allow" does (Settings' "Stop using
    // it"); the root is kept so that the question offers it again.
    void stopUsing();

    LibraryAuthorization authorizationStatus() const override;
    LibraryAuthorization requestAuthorization() override;
    std::vector<AssetProperties>
    fetchAll(const std::function<void(std::size_t)>& progress = {}) override;
    // The assets as the last listing left them in the index, when nothing was
    // listed yet in this session. Reads no file.
    std::vector<AssetProperties> fetchLast() override;
    std::vector<AssetProperties> fetch(const std::vector<std::string>& ids) override;
    std::vector<AssetResource> resources(const std::string& id) override;
    std::optional<Picture> pictureForMeasuring(const std::string& id, int side,
                                               Delivery delivery) override;
    std::optional<Picture> pictureForDisplay(const std::string& id, int side) override;
    std::optional<ClipDescriptor> clipForMeasuring(const std::string& id) override;
    Status deleteAssets(const std::vector<std::string>& ids) override;
    std::optional<std::string> videoLocation(const std::string& id) override;
    std::vector<SkippedFile> skipped() const override;

private:
    struct Known {
        AssetGrouping::Asset asset;
        std::vector<AssetGrouping::ListedFile> files; // the asset's resources, primary first
        std::optional<std::size_t> video;             // index into files
    };

    LibraryAuthorization ask();
    bool readable() const;
    // None when the file is gone or cannot be opened (then unreadable is set).
    std::optional<FileFacts> factsOf(const std::string& relative, const std::string& name,
                                     bool* unreadable = nullptr);
    std::optional<Known> known(const std::string& id);
    // Groups the files into assets and keeps them as the ones known; the
    // assets' properties in library order.
    std::vector<AssetProperties> adopt(const std::vector<AssetGrouping::ListedFile>& present);
    std::optional<Known> single(const std::string& id);
    std::optional<Picture> picture(const std::string& id, int side, bool fill);

    SettingsStore& settings_;
    AccessPrompt& accessPrompt_;
    ConfirmPrompt& confirmPrompt_;
    TrashCan& trashCan_;
    Options options_;
    std::unique_ptr<LibraryIndex> index_;

    mutable std::mutex stateMutex_; // guards the fields below
    std::filesystem::path root_;
    std::optional<bool> allowed_;
    std::map<std::string, Known> assets_;
    std::set<std::string> companions_; // videos and sidecars that belong to an asset
    std::vector<SkippedFile> skipped_; // of the last listing

    std::mutex operationMutex_; // one listing or deletion at a time
};

} // namespace quillaby
