#include "app/AppModel.hpp"

#include "app/PathText.hpp"
#include "app/review/ItemIdText.hpp"
#include "app/SkippedList.hpp"
#include "app/keptapart/KeptApartModel.hpp"
#include "library/scan/ScanSkipped.hpp"

#include <algorithm>
#include <cmath>
#include <QPointer>

namespace quillaby {

namespace {

QDateTime qDate(const Date& d) {
    return QDateTime::fromMSecsSinceEpoch(std::llround(secondsSince1970(d) * 1000.0));
}

} // namespace

AppModel::AppModel(std::unique_ptr<ScanCache> cache, PhotoLibrary& library,
                   SettingsStore& settingsStore, QObject* parent)
    : QObject(parent), library_(library), settingsStore_(settingsStore),
      access_(quillaby::photoAccess(library.authorizationStatus())),
      settings_(ScanSettings::load(settingsStore)),
      scanAtStart_(settingsStore.integer(kScanAtStartKey).value_or(0) != 0),
      cache_(std::move(cache)) {
    takeCacheState();
    if (allowed() && !cache_->records().empty()) {
        loadLast({});
    } else if (allowed() && scanAtStart_) {
        runScan();
    }
}

AppModel::AppModel(CacheOpener openCache, PhotoLibrary& library, SettingsStore& settingsStore,
                   QObject* parent)
    : QObject(parent), library_(library), settingsStore_(settingsStore),
      access_(quillaby::photoAccess(library.authorizationStatus())),
      settings_(ScanSettings::load(settingsStore)),
      scanAtStart_(settingsStore.integer(kScanAtStartKey).value_or(0) != 0) {
    loadLast(std::move(openCache));
}

bool AppModel::allowed() const {
    return access_ == PhotoAccess::full || access_ == PhotoAccess::limited;
}

void AppModel::takeCacheState() {
    setHasPartial(!cache_->complete() && !cache_->records().empty());
    if (cache_->date()) {
        setLastScanDate(qDate(*cache_->date()));
    }
    if (cache_->damaged()) {
        // The damaged file is kept beside the new one at the next save.
        setMessage(cache_->skippedRecords() > 0
                       ? tr("Saved measurements that could not be read: %n. Those photos are "
                            "measured again at the next scan.",
                            nullptr, cache_->skippedRecords())
                       : tr("Part of the saved scan could not be read; what is missing is "
                            "measured again at the next scan."));
    }
}

void AppModel::loadLast(CacheOpener openCache) {
    setLoading(true);
    const bool readLast = allowed();
    scanJob_.start([this, openCache = std::move(openCache), readLast](std::stop_token) {
        std::shared_ptr<ScanCache> opened = openCache ? openCache() : nullptr;
        ScanCache& cache = opened ? *opened : *cache_;
        auto output = std::make_shared<PhotoScanner::Output>();
        auto prepared = std::make_shared<GroupBuilder::Prepared>();
        if (readLast && !cache.records().empty()) {
            *output = PhotoScanner(library_, cache).last();
            *prepared = GroupBuilder::prepare(output->items, output->sigs, output->near);
        }
        scanJob_.post([this, opened, output, prepared]() mutable {
            showLast(std::move(opened), std::move(*output), std::move(*prepared));
        });
    });
}

void AppModel::showLast(std::shared_ptr<ScanCache> opened, PhotoScanner::Output output,
                        GroupBuilder::Prepared prepared) {
    if (opened) {
        cache_ = std::move(opened);
        takeCacheState();
    }
    setLoading(false);
    if (allowed() && !output.items.empty() && !results_) {
        items_ = std::move(output.items);
        sigs_ = std::move(output.sigs);
        near_ = std::move(output.near);
        prepared_ = std::move(prepared);
        setLastScanComplete(output.complete);
        setEarlierResults(true);
        results_ = ScanResults{{}, 0, now()};
        rebuild();
    }
    if (scanWhenLoaded_ || (scanAtStart_ && allowed())) {
        scanWhenLoaded_ = false;
        startScan();
    }
}

void AppModel::setLoading(bool value) {
    if (loading_ != value) {
        loading_ = value;
        emit loadingChanged();
    }
}

void AppModel::setEarlierResults(bool value) {
    if (earlierResults_ != value) {
        earlierResults_ = value;
        emit earlierResultsChanged();
    }
}

void AppModel::setScanAtStart(bool value) {
    if (scanAtStart_ != value) {
        scanAtStart_ = value;
        settingsStore_.setInteger(kScanAtStartKey, value ? 1 : 0);
        emit scanAtStartChanged();
    }
}

AppModel::~AppModel() = default;

// Setters emit only on change.
void AppModel::setAccess(PhotoAccess value) {
    if (access_ != value) {
        access_ = value;
        emit accessChanged();
    }
    // Once allowed, the note that access is needed is out of date.
    if ((value == PhotoAccess::full || value == PhotoAccess::limited) &&
        message_ == noAccessMessage()) {
        setMessage(QString());
    }
    updateLibraryFolder();
}

void AppModel::setLibraryFolder(LibraryFolder folder) {
    folder_ = std::move(folder);
    updateLibraryFolder();
}

void AppModel::updateLibraryFolder() {
    const std::filesystem::path root = folder_.root ? folder_.root() : std::filesystem::path();
    const bool allowed = folder_.answer && folder_.answer().value_or(false);
    std::error_code ec;
    const bool missing = allowed && !root.empty() && !std::filesystem::is_directory(root, ec);
    const QString text = root.empty() ? QString() : shortPathText(root);
    if (text != libraryFolder_ || allowed != libraryAllowed_ || missing != libraryFolderMissing_) {
        libraryFolder_ = text;
        libraryAllowed_ = allowed;
        libraryFolderMissing_ = missing;
        emit libraryFolderChanged();
    }
}

void AppModel::stopUsingLibrary() {
    if (!canScan() || askingAccess_ || !folder_.stopUsing) {
        return;
    }
    folder_.stopUsing();
    refreshAccess();
}

void AppModel::setScanning(bool value) {
    if (scanning_ != value) {
        scanning_ = value;
        emit scanningChanged();
        emit canScanChanged();
    }
}

void AppModel::setDeleting(bool value) {
    if (deleting_ != value) {
        deleting_ = value;
        emit deletingChanged();
        emit canScanChanged();
    }
}

void AppModel::setDone(int value) {
    if (done_ != value) {
        done_ = value;
        emit doneChanged();
    }
}

void AppModel::setTotal(int value) {
    if (total_ != value) {
        total_ = value;
        emit totalChanged();
    }
}

void AppModel::setMessage(const QString& value) {
    if (message_ != value) {
        message_ = value;
        emit messageChanged();
    }
}

void AppModel::setHasPartial(bool value) {
    if (hasPartial_ != value) {
        hasPartial_ = value;
        emit hasPartialChanged();
    }
}

void AppModel::setLastScanDate(const QDateTime& value) {
    if (lastScanDate_ != value || lastScanDate_.isValid() != value.isValid()) {
        lastScanDate_ = value;
        emit lastScanDateChanged();
    }
}

void AppModel::setLastScanComplete(bool value) {
    if (lastScanComplete_ != value) {
        lastScanComplete_ = value;
        emit lastScanCompleteChanged();
    }
}

void AppModel::setSimilarity(int value) {
    ScanSettings s = settings_;
    s.similarity = value;
    setSettings(s);
}

void AppModel::setBlur(int value) {
    ScanSettings s = settings_;
    s.blur = value;
    setSettings(s);
}

void AppModel::setLargeVideoMB(int value) {
    ScanSettings s = settings_;
    s.largeVideoMB = value;
    setSettings(s);
}

void AppModel::setSettings(const ScanSettings& settings) {
    if (settings == settings_) {
        return;
    }
    settings_ = settings;
    settings_.store(settingsStore_);
    emit settingsChanged();
    rebuild();
}

const Selection& AppModel::selection(Category category) const {
    static const Selection none;
    const auto it = selections_.find(category);
    return it == selections_.end() ? none : it->second;
}

void AppModel::setSelection(Category category, Selection selection) {
    selections_[category] = std::move(selection);
    if (const auto it = tallies_.find(category); it != tallies_.end()) {
        it->second.marked.count = -1; // counted again at the next question
    }
    emit selectionsChanged();
}

void AppModel::setMarked(Category category, const std::string& id, bool marked) {
    auto& set = selections_[category].marked;
    if (marked ? !set.insert(id).second : set.erase(id) == 0) {
        return;
    }
    changeMarked(category, id, marked);
    emit selectionsChanged();
}

int AppModel::markedCount(Category category) const {
    return tally(category).marked.count;
}

std::int64_t AppModel::markedBytes(Category category) const {
    return tally(category).marked.bytes;
}

bool AppModel::mark(Category c, const std::string& id) {
    Selection& s = selections_[c];
    const bool was = s.isMarked(id);
    const bool marked = s.mark(id, result(c));
    if (marked && !was) {
        changeMarked(c, id, true);
    }
    emit selectionsChanged();
    return marked;
}

void AppModel::changeMarked(Category category, const std::string& id, bool marked) {
    const auto it = tallies_.find(category);
    if (it == tallies_.end() || it->second.marked.count < 0) {
        return;
    }
    const auto item = it->second.items.find(id);
    if (item != it->second.items.end()) {
        const int sign = marked ? 1 : -1;
        it->second.marked.count += sign * item->second.count;
        it->second.marked.bytes += sign * item->second.bytes;
    }
}

const AppModel::CategoryTally& AppModel::tally(Category category) const {
    auto [it, made] = tallies_.try_emplace(category);
    CategoryTally& t = it->second;
    if (made) {
        const CategoryResult& r = result(category);
        const auto add = [&](const MediaItem& item) {
            auto [entry, first] = t.items.try_emplace(item.id);
            ++entry->second.count;
            ++t.all.count;
            if (first) {
                entry->second.bytes = item.bytes;
                t.all.bytes += item.bytes;
            }
        };
        for (const auto& g : r.groups) {
            for (const auto& item : g.items) {
                add(item);
            }
        }
        for (const auto& item : r.items) {
            add(item);
        }
        t.marked.count = -1;
    }
    if (t.marked.count < 0) {
        t.marked = {};
        for (const auto& id : selection(category).marked) {
            if (const auto entry = t.items.find(id); entry != t.items.end()) {
                t.marked.count += entry->second.count;
                t.marked.bytes += entry->second.bytes;
            }
        }
    }
    return t;
}

const CategoryResult& AppModel::result(Category category) const {
    static const std::map<Category, CategoryResult> empties = [] {
        std::map<Category, CategoryResult> out;
        for (Category c : kAllCategories) {
            out.emplace(c, CategoryResult::empty(c));
        }
        return out;
    }();
    if (results_) {
        if (const auto it = results_->categories.find(category); it != results_->categories.end()) {
            return it->second;
        }
    }
    return empties.at(category);
}

void AppModel::refreshAccess() {
    setAccess(quillaby::photoAccess(library_.authorizationStatus()));
}

// Runs the library's (blocking) access question on a worker, stores the
// answer and then continues on this thread.
void AppModel::askAccess(std::function<void()> then, bool reconsider) {
    if (askingAccess_) {
        return;
    }
    askingAccess_ = true;
    auto ask = reconsider && reconsider_ ? reconsider_ : std::function<LibraryAuthorization()>{};
    accessJob_.start([this, then = std::move(then), ask](std::stop_token) {
        const PhotoAccess answer =
            ask ? quillaby::photoAccess(ask()) : PhotoScanner::requestAccess(library_);
        accessJob_.post([this, answer, then] {
            askingAccess_ = false;
            setAccess(answer);
            if (then) {
                then();
            }
        });
    });
}

void AppModel::startScan() {
    if (!canScan() || askingAccess_) {
        return;
    }
    if (loading_) {
        scanWhenLoaded_ = true;
        return;
    }
    const auto scanIfAllowed = [this] {
        if (access_ == PhotoAccess::full || access_ == PhotoAccess::limited) {
            if (canScan()) {
                runScan();
            }
        } else {
            setMessage(noAccessMessage());
        }
    };
    if (access_ == PhotoAccess::notDetermined) {
        askAccess(scanIfAllowed);
    } else {
        scanIfAllowed();
    }
}

void AppModel::openPhotoSettings() {
    askAccess({}, true);
}

void AppModel::stopScan() {
    if (scanning_) {
        scanJob_.stop();
    }
}

void AppModel::runScan() {
    if (scanning_) {
        return;
    }
    if (loading_) {
        scanWhenLoaded_ = true;
        return;
    }
    setScanning(true);
    setDone(0);
    setTotal(0);
    setMessage(QString());
    // Progress is posted, never awaited: the scan does not wait for the GUI.
    auto progress = scanJob_.progress([this](const Progress& p) {
        if (scanning_) {
            setDone(static_cast<int>(p.done));
            setTotal(static_cast<int>(p.total));
        }
    });
    scanJob_.start([this, progress](std::stop_token stop) {
        PhotoScanner scanner(library_, *cache_);
        auto output = std::make_shared<PhotoScanner::Output>(
            scanner.run([stop] { return stop.stop_requested(); }, progress));
        auto prepared = std::make_shared<GroupBuilder::Prepared>(
            GroupBuilder::prepare(output->items, output->sigs, output->near));
        auto skipped = std::make_shared<std::vector<SkippedFile>>(
            ScanSkipped::of(library_.skipped(), output->items, output->sigs));
        scanJob_.post([this, output, prepared, skipped] {
            skipped_ = std::move(*skipped);
            emit skippedChanged();
            finish(std::move(*output), std::move(*prepared));
        });
    });
}

QString AppModel::skippedLine() const {
    return skippedLineText(skipped_);
}

QVariantList AppModel::skippedFiles() const {
    return skippedEntries(skipped_);
}

void AppModel::finish(PhotoScanner::Output output, std::optional<GroupBuilder::Prepared> prepared) {
    items_ = std::move(output.items);
    sigs_ = std::move(output.sigs);
    near_ = std::move(output.near);
    prepared_ = std::move(prepared);
    setScanning(false);
    setEarlierResults(false);
    setHasPartial(!output.complete);
    setLastScanComplete(output.complete);
    setLastScanDate(qDate(now()));
    if (!output.complete) {
        setMessage(pausedMessage());
    }
    if (!results_) {
        results_ = ScanResults{{}, 0, now()};
    }
    rebuild();
    emit scanFinished();
}

void AppModel::setKeptApart(KeptApartModel* keptApart) {
    if (keptApart == keptApart_) {
        return;
    }
    keptApart_ = keptApart;
    emit keptApartChanged();
    if (keptApart_) {
        rebuild();
    }
}

void AppModel::rebuild() {
    if (items_.empty() && !results_) {
        return; // nothing was ever scanned
    }
    if (!prepared_) {
        prepared_ = GroupBuilder::prepare(items_, sigs_, near_);
    }
    tallies_.clear();
    if (keptApart_ || !prepared_->keptApart.empty()) {
        GroupBuilder::keepApart(*prepared_, items_,
                                keptApart_ ? keptApart_->photoPairs(items_, sigs_)
                                           : GroupBuilder::IdPairs{});
    }
    results_ = GroupBuilder::build(items_, *prepared_, settings_);
    std::map<Category, Selection> fresh;
    for (Category c : kAllCategories) {
        fresh.emplace(c, Selection::suggested(results_->result(c), false));
    }
    selections_ = std::move(fresh);
    emit resultsChanged();
    emit selectionsChanged();
}

void AppModel::forgetResults() {
    if (scanning_ || loading_) {
        return;
    }
    cache_->forget();
    items_.clear();
    sigs_.clear();
    near_.clear();
    prepared_.reset();
    tallies_.clear();
    results_.reset();
    selections_.clear();
    skipped_.clear();
    emit skippedChanged();
    emit resultsChanged();
    emit selectionsChanged();
    setHasPartial(false);
    setLastScanDate(QDateTime());
    setLastScanComplete(false);
    setEarlierResults(false);
}

bool AppModel::deleteItems(const QStringList& ids) {
    return deleteItems(ItemIdText::fromTexts(ids));
}

bool AppModel::deleteItems(const std::set<std::string>& ids, std::function<void(bool)> done) {
    if (ids.empty() || scanning_ || deleting_) {
        return false;
    }
    setDeleting(true);
    std::vector<std::string> list(ids.begin(), ids.end());
    deleteJob_.start([this, list, done = std::move(done)](std::stop_token) {
        const Status status = PhotoScanner::deleteAssets(library_, list);
        // Even a failed deletion may have removed some assets; ask what is left.
        std::vector<std::string> remaining;
        if (!status.isCancelled()) {
            remaining = PhotoScanner::existing(library_, list);
        } else {
            remaining = list;
        }
        deleteJob_.post([this, list, status, remaining, done] {
            deletionAnswered(list, status, remaining, done);
        });
    });
    return true;
}

void AppModel::deletionAnswered(const std::vector<std::string>& asked, const Status& status,
                                const std::vector<std::string>& remaining,
                                const std::function<void(bool)>& done) {
    std::set<std::string> gone(asked.begin(), asked.end());
    for (const auto& id : remaining) {
        gone.erase(id);
    }
    bool deleted = false;
    if (status.ok()) {
        removeDeleted(gone);
        deleted = true;
    } else if (!status.isCancelled()) {
        const QString why = QString::fromStdString(status.message());
        if (gone.empty()) {
            setMessage(nothingDeletedPrefix() + why);
        } else {
            // The model follows what really happened, also on a failure.
            removeDeleted(gone);
            setMessage(partlyDeletedPrefix() + why);
            deleted = true;
        }
    }
    setDeleting(false);
    if (done) {
        done(deleted);
    }
    if (deleted && !gone.empty()) {
        emit removedByDeletion(ItemIdText::toTexts(gone));
    }
    emit deletionFinished(deleted);
}

void AppModel::restoreDeleted(const std::set<std::string>& ids) {
    bool any = false;
    for (const auto& id : ids) {
        auto it = removed_.find(id);
        if (it == removed_.end()) {
            continue;
        }
        if (it->second.sig) {
            sigs_.insert_or_assign(id, std::move(*it->second.sig));
        }
        if (it->second.near) {
            near_.insert_or_assign(id, std::move(*it->second.near));
        }
        items_.push_back(std::move(it->second.item));
        removed_.erase(it);
        any = true;
    }
    if (!any) {
        return;
    }
    // Back in the library's order (oldest first), as a scan lists them.
    std::stable_sort(items_.begin(), items_.end(), [](const MediaItem& a, const MediaItem& b) {
        return a.date && (!b.date || *a.date < *b.date);
    });
    prepared_.reset();
    rebuild();
}

void AppModel::removeDeleted(const std::set<std::string>& ids) {
    if (ids.empty()) {
        return;
    }
    for (const MediaItem& item : items_) {
        if (ids.contains(item.id)) {
            Removed r{item, std::nullopt, std::nullopt};
            if (auto s = sigs_.find(item.id); s != sigs_.end()) {
                r.sig = s->second;
            }
            if (auto n = near_.find(item.id); n != near_.end()) {
                r.near = n->second;
            }
            removed_.insert_or_assign(item.id, std::move(r));
        }
    }
    const auto gone =
        std::erase_if(items_, [&](const MediaItem& item) { return ids.contains(item.id); });
    prepared_.reset();
    for (const auto& id : ids) {
        sigs_.erase(id);
        near_.erase(id);
    }
    tallies_.clear();
    if (results_) {
        results_ = results_->removing(ids);
        // The overview's "checked" counts what is in the library now.
        results_->checked = std::max(0, results_->checked - static_cast<int>(gone));
    }
    for (auto& [category, selection] : selections_) {
        for (const auto& id : ids) {
            selection.marked.erase(id);
        }
    }
    cache_->remove(ids);
    emit resultsChanged();
    emit selectionsChanged();
}

} // namespace quillaby
