#include "library/FolderLibrary.hpp"

#include "core/AsciiCase.hpp"
#include "library/IdentifierText.hpp"
#include "library/index/FolderWalk.hpp"
#include "library/index/LibraryIndex.hpp"
#include "library/index/MediaFileType.hpp"
#include "library/index/MetadataReader.hpp"
#include "library/index/VideoProbe.hpp"
#include "media/ImageDecoder.hpp"
#include "media/ImageFile.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fcntl.h>
#include <QFile>
#include <QStandardPaths>
#include <set>
#include <thread>
#include <unistd.h>

namespace quillaby {

namespace {

namespace fs = std::filesystem;
using AssetGrouping::ListedFile;

constexpr const char* kAllowed = "allowed";
constexpr const char* kDenied = "denied";

// A display picture of unknown size is decoded this many times the side, so
// that its shorter side still covers the square for all but panoramas.
constexpr int kUnknownAspectFactor = 4;

std::string withoutTrailingSlash(std::string s) {
    while (s.size() > 1 && s.back() == '/') {
        s.pop_back();
    }
    return s;
}

fs::path absoluteOf(const fs::path& p) {
    std::error_code ec;
    fs::path a = fs::absolute(p, ec);
    return ec ? p : fs::path(withoutTrailingSlash(a.lexically_normal().string()));
}

// Named as a picture or a video: such a file that is neither is reported.
bool looksLikeMedia(const std::string& relative) {
    static constexpr std::array<std::string_view, 8> kVideoExtensions{
        ".mp4", ".mov", ".m4v", ".3gp", ".mkv", ".webm", ".avi", ".mts"};
    const fs::path name = AssetGrouping::fileName(relative);
    if (ImageFile::isImage(name)) {
        return true;
    }
    const std::string ext = asciiLower(name.extension().string());
    return std::find(kVideoExtensions.begin(), kVideoExtensions.end(), ext) !=
           kVideoExtensions.end();
}

} // namespace

FolderLibrary::FolderLibrary(SettingsStore& settings, AccessPrompt& accessPrompt,
                             ConfirmPrompt& confirmPrompt, TrashCan& trashCan)
    : FolderLibrary(settings, accessPrompt, confirmPrompt, trashCan, Options{}) {}

FolderLibrary::FolderLibrary(SettingsStore& settings, AccessPrompt& accessPrompt,
                             ConfirmPrompt& confirmPrompt, TrashCan& trashCan, Options options)
    : settings_(settings), accessPrompt_(accessPrompt), confirmPrompt_(confirmPrompt),
      trashCan_(trashCan), options_(std::move(options)) {
    fs::path indexFile;
    if (options_.persistentIndex) {
        indexFile = options_.indexFile.empty() ? LibraryIndex::defaultPath() : options_.indexFile;
    }
    index_ = std::make_unique<LibraryIndex>(indexFile);
    if (options_.grantedRoot) {
        root_ = absoluteOf(*options_.grantedRoot);
        allowed_ = true;
        return;
    }
    // Roots are stored escaped: the settings file holds text, a path any bytes.
    if (auto root = settings_.text(kRootKey); root && !root->empty()) {
        root_ = IdentifierText::unescape(*root);
    }
    if (auto answer = settings_.text(kAnswerKey)) {
        if (*answer == kAllowed) {
            allowed_ = true;
        } else if (*answer == kDenied) {
            allowed_ = false;
        }
    }
}

FolderLibrary::~FolderLibrary() = default;

fs::path FolderLibrary::picturesFolder() {
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (!pictures.isEmpty()) {
        return fs::path(QFile::encodeName(pictures).toStdString());
    }
    const char* home = std::getenv("HOME");
    return fs::path(home != nullptr ? home : "/") / "Pictures";
}

fs::path FolderLibrary::root() const {
    std::lock_guard lock(stateMutex_);
    if (!root_.empty()) {
        return root_;
    }
    return absoluteOf(options_.defaultRoot.empty() ? picturesFolder() : options_.defaultRoot);
}

bool FolderLibrary::readable() const {
    const fs::path base = root();
    const int fd = ::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    ::close(fd);
    return true;
}

LibraryAuthorization FolderLibrary::authorizationStatus() const {
    {
        std::lock_guard lock(stateMutex_);
        if (!allowed_) {
            return LibraryAuthorization::notDetermined;
        }
        if (!*allowed_) {
            return LibraryAuthorization::denied;
        }
    }
    // Sub-folders that cannot be read are no choice of the user's: they are
    // named among the files that could not be read, and access stays whole.
    if (!readable()) {
        return LibraryAuthorization::denied;
    }
    return LibraryAuthorization::authorized;
}

LibraryAuthorization FolderLibrary::ask() {
    if (options_.grantedRoot) {
        return authorizationStatus(); // the caller decided; there is nobody to ask
    }
    const auto answer = accessPrompt_.askForAccess(root());
    if (answer.withdrawn) {
        return authorizationStatus();
    }
    {
        std::lock_guard lock(stateMutex_);
        allowed_ = answer.allowed;
        if (answer.allowed) {
            if (!answer.root.empty()) {
                root_ = absoluteOf(answer.root);
            } else if (root_.empty()) {
                root_ = absoluteOf(options_.defaultRoot.empty() ? picturesFolder()
                                                                : options_.defaultRoot);
            }
            assets_.clear();
            companions_.clear();
            settings_.setText(kRootKey, IdentifierText::escape(root_.string()));
        }
        settings_.setText(kAnswerKey, answer.allowed ? kAllowed : kDenied);
    }
    return authorizationStatus();
}

LibraryAuthorization FolderLibrary::requestAuthorization() {
    bool decided = false;
    {
        std::lock_guard lock(stateMutex_);
        decided = allowed_.has_value();
    }
    return decided ? authorizationStatus() : ask();
}

LibraryAuthorization FolderLibrary::reconsiderAccess() {
    return ask();
}

std::optional<bool> FolderLibrary::answer() const {
    std::lock_guard lock(stateMutex_);
    return allowed_;
}

void FolderLibrary::stopUsing() {
    if (options_.grantedRoot) {
        return; // the caller's folder is not the user's answer to withdraw
    }
    std::lock_guard lock(stateMutex_);
    allowed_ = false;
    assets_.clear();
    companions_.clear();
    settings_.setText(kAnswerKey, kDenied);
}

std::optional<FileFacts> FolderLibrary::factsOf(const std::string& relative,
                                                const std::string& name, bool* unreadable) {
    const fs::path base = root();
    auto file = FolderWalk::openBelow(base, relative);
    if (!file) {
        // Gone, or no longer a plain file below the root; or there but closed to us.
        if (unreadable != nullptr) {
            *unreadable = FolderWalk::statBelow(base, relative).has_value();
        }
        return std::nullopt;
    }
    if (options_.onFileRead) {
        options_.onFileRead(base / relative);
    }
    const auto head = file->head(MediaFileType::kHeadBytes);
    FileFacts facts;
    facts.kind = MediaFileType::kindFromHead(head, name);
    if (facts.kind == MediaFileKind::image) {
        facts = MetadataReader::readImage(file->path());
    } else if (facts.kind == MediaFileKind::video) {
        // A video FFmpeg cannot open is still listed, with what the file system says.
        facts = VideoProbe::probe(file->path()).value_or(facts);
    }
    return facts;
}

std::vector<AssetProperties>
FolderLibrary::fetchAll(const std::function<void(std::size_t)>& progress) {
    std::lock_guard operation(operationMutex_);
    const auto status = authorizationStatus();
    if (status != LibraryAuthorization::authorized && status != LibraryAuthorization::limited) {
        std::lock_guard lock(stateMutex_);
        assets_.clear();
        companions_.clear();
        return {};
    }
    const fs::path base = root();
    const std::string rootKey = withoutTrailingSlash(base.string());
    auto listing = FolderWalk::list(base);
    auto indexed = index_->entriesBelow(rootKey);

    std::vector<ListedFile> files(listing.files.size());
    std::vector<std::size_t> toRead;
    std::vector<std::pair<std::string, LibraryIndex::Entry>> changed;
    for (std::size_t i = 0; i < listing.files.size(); ++i) {
        auto& listed = listing.files[i];
        files[i] = {std::move(listed.relative), listed.size, listed.mtimeNs, {}};
        const std::string key = rootKey + "/" + files[i].relative;
        auto hit = indexed.find(key);
        if (hit != indexed.end() && hit->second.size == files[i].size &&
            hit->second.mtimeNs == files[i].mtimeNs) {
            files[i].facts = std::move(hit->second.facts);
        } else if (MediaFileType::isSidecarName(files[i].relative)) {
            files[i].facts.kind = MediaFileKind::sidecar;
            changed.push_back({key, {files[i].size, files[i].mtimeNs, files[i].facts}});
        } else {
            toRead.push_back(i);
        }
        if (hit != indexed.end()) {
            indexed.erase(hit);
        }
    }
    const std::size_t knownCount = files.size() - toRead.size();
    if (progress) {
        progress(knownCount);
    }

    // New and changed files are read on several threads.
    std::vector<std::optional<FileFacts>> read(toRead.size());
    std::vector<char> unreadable(toRead.size(), 0);
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> done{0};
    auto work = [&](bool reports) {
        for (std::size_t k; (k = next.fetch_add(1)) < toRead.size();) {
            const auto& f = files[toRead[k]];
            bool closed = false;
            read[k] = factsOf(f.relative, AssetGrouping::fileName(f.relative), &closed);
            unreadable[k] = closed ? 1 : 0;
            const std::size_t finished = done.fetch_add(1) + 1;
            if (reports && progress) {
                progress(knownCount + finished);
            }
        }
    };
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const unsigned readers = static_cast<unsigned>(
        std::min<std::size_t>(options_.readers > 0 ? options_.readers : cores, toRead.size()));
    std::vector<std::thread> helpers;
    for (unsigned t = 1; t < readers; ++t) {
        helpers.emplace_back(work, false);
    }
    work(true);
    for (auto& h : helpers) {
        h.join();
    }

    std::vector<SkippedFile> skipped;
    for (const auto& folder : listing.unreadable) {
        skipped.push_back({folder, SkippedFile::Reason::unreadableFolder});
    }
    std::vector<bool> gone(files.size(), false);
    for (std::size_t k = 0; k < toRead.size(); ++k) {
        auto& f = files[toRead[k]];
        if (!read[k]) {
            gone[toRead[k]] = true; // vanished while listing, or closed to us
            if (unreadable[k] != 0) {
                skipped.push_back({f.relative, SkippedFile::Reason::unreadableFile});
            }
            continue;
        }
        f.facts = std::move(*read[k]);
        changed.push_back({rootKey + "/" + f.relative, {f.size, f.mtimeNs, f.facts}});
    }
    std::vector<ListedFile> present;
    present.reserve(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (gone[i]) {
            continue;
        }
        if (files[i].facts.kind == MediaFileKind::other && looksLikeMedia(files[i].relative)) {
            skipped.push_back({files[i].relative, SkippedFile::Reason::unrecognised});
        }
        present.push_back(std::move(files[i]));
    }
    std::vector<std::string> removed;
    removed.reserve(indexed.size());
    for (auto& [key, entry] : indexed) {
        removed.push_back(key);
    }
    index_->update(changed, removed);

    {
        std::lock_guard lock(stateMutex_);
        skipped_ = std::move(skipped);
    }
    auto out = adopt(present);
    if (progress) {
        progress(files.size());
    }
    return out;
}

std::vector<AssetProperties> FolderLibrary::adopt(const std::vector<ListedFile>& present) {
    auto assets = AssetGrouping::group(present);
    std::map<std::string, Known> byId;
    std::set<std::string> companions;
    std::vector<AssetProperties> out;
    out.reserve(assets.size());
    for (auto& asset : assets) {
        Known k;
        for (std::size_t r = 0; r < asset.resources.size(); ++r) {
            k.files.push_back(present[asset.resources[r]]);
            if (r > 0) {
                companions.insert(k.files.back().relative);
            }
            if (asset.video == asset.resources[r]) {
                k.video = r;
            }
        }
        out.push_back(asset.properties);
        k.asset = std::move(asset);
        byId.insert_or_assign(out.back().localIdentifier, std::move(k));
    }
    std::lock_guard lock(stateMutex_);
    assets_ = std::move(byId);
    companions_ = std::move(companions);
    return out;
}

std::vector<AssetProperties> FolderLibrary::fetchLast() {
    std::lock_guard operation(operationMutex_);
    const auto status = authorizationStatus();
    if (status != LibraryAuthorization::authorized && status != LibraryAuthorization::limited) {
        return {};
    }
    {
        std::lock_guard lock(stateMutex_);
        if (!assets_.empty()) {
            return {}; // listed already: what the files say now is newer
        }
    }
    const std::string rootKey = withoutTrailingSlash(root().string());
    const std::size_t prefix = rootKey.size() + 1;
    auto indexed = index_->entriesBelow(rootKey);
    std::vector<ListedFile> files;
    files.reserve(indexed.size());
    for (auto& [key, entry] : indexed) {
        files.push_back({key.substr(prefix), entry.size, entry.mtimeNs, std::move(entry.facts)});
    }
    indexed = {};
    return adopt(files);
}

// An asset not seen by the last listing, made from its one file.
std::optional<FolderLibrary::Known> FolderLibrary::single(const std::string& id) {
    auto stat = FolderWalk::statBelow(root(), id);
    if (!stat) {
        return std::nullopt;
    }
    auto facts = factsOf(id, AssetGrouping::fileName(id));
    if (!facts) {
        return std::nullopt;
    }
    std::vector<ListedFile> one{{id, stat->size, stat->mtimeNs, *facts}};
    auto assets = AssetGrouping::group(one);
    if (assets.empty()) {
        return std::nullopt;
    }
    Known k;
    k.files = one;
    if (assets.front().video) {
        k.video = 0;
    }
    k.asset = std::move(assets.front());
    return k;
}

std::optional<FolderLibrary::Known> FolderLibrary::known(const std::string& id) {
    if (!FolderWalk::isValidRelative(id)) {
        return std::nullopt;
    }
    const fs::path base = root();
    {
        std::unique_lock lock(stateMutex_);
        if (auto it = assets_.find(id); it != assets_.end()) {
            Known k = it->second;
            lock.unlock();
            if (FolderWalk::statBelow(base, id)) {
                return k;
            }
            lock.lock();
            assets_.erase(id);
            return std::nullopt;
        }
        if (companions_.count(id) != 0) {
            return std::nullopt; // part of another asset, not an asset of its own
        }
    }
    if (authorizationStatus() == LibraryAuthorization::denied ||
        authorizationStatus() == LibraryAuthorization::notDetermined) {
        return std::nullopt;
    }
    auto k = single(id);
    if (k) {
        std::lock_guard lock(stateMutex_);
        assets_.insert_or_assign(id, *k);
    }
    return k;
}

std::vector<AssetProperties> FolderLibrary::fetch(const std::vector<std::string>& ids) {
    std::vector<AssetProperties> out;
    for (const auto& id : ids) {
        if (auto k = known(id)) {
            out.push_back(k->asset.properties);
        }
    }
    return out;
}

std::vector<AssetResource> FolderLibrary::resources(const std::string& id) {
    std::vector<AssetResource> out;
    if (auto k = known(id)) {
        for (const auto& f : k->files) {
            out.push_back({AssetGrouping::fileName(f.relative), f.size});
        }
    }
    return out;
}

std::optional<Picture> FolderLibrary::picture(const std::string& id, int side, bool fill) {
    auto k = known(id);
    if (!k || side <= 0) {
        return std::nullopt;
    }
    const fs::path base = root();
    const auto& primary = k->files.front();
    auto file = FolderWalk::openBelow(base, primary.relative);
    if (!file) {
        return std::nullopt;
    }
    if (options_.onFileRead) {
        options_.onFileRead(base / primary.relative);
    }
    if (primary.facts.kind == MediaFileKind::video) {
        return VideoProbe::posterFrame(file->path(), side, fill);
    }
    int maxSide = side;
    if (fill) {
        const int w = k->asset.properties.pixelWidth;
        const int h = k->asset.properties.pixelHeight;
        maxSide = w > 0 && h > 0 ? static_cast<int>(std::ceil(static_cast<double>(side) *
                                                              std::max(w, h) / std::min(w, h)))
                                 : side * kUnknownAspectFactor;
    }
    DecodeOptions decode;
    decode.allowEmbeddedPreview = true;
    return decodeImage(file->path(), maxSide, decode);
}

std::optional<Picture> FolderLibrary::pictureForMeasuring(const std::string& id, int side,
                                                          Delivery) {
    return picture(id, side, false);
}

std::optional<Picture> FolderLibrary::pictureForDisplay(const std::string& id, int side) {
    return picture(id, side, true);
}

std::optional<ClipDescriptor> FolderLibrary::clipForMeasuring(const std::string& id) {
    auto k = known(id);
    if (!k || !k->video) {
        return std::nullopt;
    }
    const fs::path base = root();
    const auto& video = k->files[*k->video];
    auto file = FolderWalk::openBelow(base, video.relative);
    if (!file) {
        return std::nullopt;
    }
    if (options_.onFileRead) {
        options_.onFileRead(base / video.relative);
    }
    return VideoProbe::clip(file->path());
}

Status FolderLibrary::deleteAssets(const std::vector<std::string>& ids) {
    std::lock_guard operation(operationMutex_);
    std::vector<Known> targets;
    std::set<std::string> seen;
    bool foreign = false;
    for (const auto& id : ids) {
        if (!seen.insert(id).second) {
            continue;
        }
        if (!FolderWalk::isValidRelative(id)) {
            foreign = true; // never trash anything outside the root
            continue;
        }
        if (auto k = known(id)) {
            targets.push_back(std::move(*k));
        }
    }
    if (targets.empty()) {
        return foreign ? Status::invalid("These items are not in the photo library.")
                       : Status::okStatus();
    }
    if (!confirmPrompt_.confirmMoveToTrash(targets.size())) {
        return Status::cancelled("user cancelled");
    }

    const fs::path base = root();
    const std::string rootKey = withoutTrailingSlash(base.string());
    std::vector<std::string> trashed;
    std::size_t failedAssets = 0;
    std::size_t changedAssets = 0;
    std::string firstError;
    for (const auto& target : targets) {
        bool assetFailed = false;
        // Another file now under a listed name is never trashed in its place.
        const bool changed =
            std::any_of(target.files.begin(), target.files.end(), [&](const ListedFile& f) {
                const auto now = FolderWalk::statBelow(base, f.relative);
                return now && (now->size != f.size || now->mtimeNs != f.mtimeNs);
            });
        if (changed) {
            ++changedAssets;
            continue;
        }
        for (std::size_t r = 0; r < target.files.size(); ++r) {
            const auto& rel = target.files[r].relative;
            if (!FolderWalk::statBelow(base, rel)) {
                continue; // already gone, or no longer reachable without a link
            }
            const Status moved = trashCan_.moveToTrash(base / rel);
            if (moved.ok()) {
                trashed.push_back(rootKey + "/" + rel);
                continue;
            }
            if (!assetFailed) {
                ++failedAssets;
            }
            assetFailed = true;
            if (firstError.empty()) {
                firstError = moved.message();
            }
            if (r == 0) {
                break; // the asset stays whole when its main file stays
            }
        }
        if (!assetFailed || !FolderWalk::statBelow(base, target.files.front().relative)) {
            std::lock_guard lock(stateMutex_);
            assets_.erase(target.asset.properties.localIdentifier);
        }
    }
    index_->update({}, trashed);
    if (changedAssets > 0) {
        return Status::ioError(std::to_string(changedAssets) + " of " +
                               std::to_string(targets.size()) +
                               " items changed since they were last checked and were left as "
                               "they are. Scan again to check them.");
    }
    if (failedAssets > 0) {
        return Status::ioError(std::to_string(failedAssets) + " of " +
                               std::to_string(targets.size()) +
                               " items could not be moved to the Trash. " + firstError);
    }
    return foreign ? Status::invalid("Some items are not in the photo library.")
                   : Status::okStatus();
}

std::vector<SkippedFile> FolderLibrary::skipped() const {
    std::lock_guard lock(stateMutex_);
    return skipped_;
}

std::optional<std::string> FolderLibrary::videoLocation(const std::string& id) {
    auto k = known(id);
    if (!k || !k->video) {
        return std::nullopt;
    }
    return (root() / k->files[*k->video].relative).string();
}

} // namespace quillaby
