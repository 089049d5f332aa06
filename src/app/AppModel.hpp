// AppModel: the photo library model shared by every screen. It holds the
// library authorisation, the state of the running scan or deletion, the last
// scan's items, signatures and near pairs, the category results, one
// selection per category and the grouping settings.
//
// A GUI-thread object: every property, call and signal belongs to the thread
// that created it. Scans, access requests and deletions run on worker threads
// of the model and report back with queued calls; the destructor stops a
// running scan at its next batch and waits for every worker.
#pragma once

#include "app/BackgroundJob.hpp"
#include "app/keptapart/KeptApartModel.hpp"
#include "core/Category.hpp"
#include "core/grouping/GroupBuilder.hpp"
#include "core/MediaItem.hpp"
#include "core/ScanResults.hpp"
#include "core/ScanSettings.hpp"
#include "core/Selection.hpp"
#include "core/SettingsStore.hpp"
#include "core/SkippedFile.hpp"
#include "library/PhotoAccess.hpp"
#include "library/PhotoLibrary.hpp"
#include "library/scan/PhotoScanner.hpp"
#include "library/scan/ScanCache.hpp"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <QVariantList>
#include <set>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

namespace quillaby {

class AppModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("AppModel is made by the application and passed in")

    Q_PROPERTY(Access access READ access NOTIFY accessChanged)
    Q_PROPERTY(bool scanning READ scanning NOTIFY scanningChanged)
    Q_PROPERTY(bool deleting READ deleting NOTIFY deletingChanged)
    Q_PROPERTY(bool canScan READ canScan NOTIFY canScanChanged)
    Q_PROPERTY(int done READ done NOTIFY doneChanged)
    Q_PROPERTY(int total READ total NOTIFY totalChanged)
    Q_PROPERTY(bool hasResults READ hasResults NOTIFY resultsChanged)
    Q_PROPERTY(int checked READ checked NOTIFY resultsChanged)
    Q_PROPERTY(qint64 suggestedBytes READ suggestedBytes NOTIFY resultsChanged)
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)
    // What the last scan could not read: the count, the line that says it
    // (empty for none) and the list ({path, reason} each).
    Q_PROPERTY(int skippedCount READ skippedCount NOTIFY skippedChanged)
    Q_PROPERTY(QString skippedLine READ skippedLine NOTIFY skippedChanged)
    Q_PROPERTY(QVariantList skippedFiles READ skippedFiles NOTIFY skippedChanged)
    Q_PROPERTY(bool hasPartial READ hasPartial NOTIFY hasPartialChanged)
    Q_PROPERTY(QDateTime lastScanDate READ lastScanDate NOTIFY lastScanDateChanged)
    Q_PROPERTY(bool lastScanComplete READ lastScanComplete NOTIFY lastScanCompleteChanged)
    // The last scan's results are being read at start (from the cache and the
    // library's memory of its listing).
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    // The results shown are the last scan's from before this start: nothing
    // was checked since (lastScanDate says when it was).
    Q_PROPERTY(bool earlierResults READ earlierResults NOTIFY earlierResultsChanged)
    // Whether a scan starts by itself once the last results are shown.
    Q_PROPERTY(bool scanAtStart READ scanAtStart WRITE setScanAtStart NOTIFY scanAtStartChanged)
    Q_PROPERTY(int similarity READ similarity WRITE setSimilarity NOTIFY settingsChanged)
    Q_PROPERTY(int blur READ blur WRITE setBlur NOTIFY settingsChanged)
    Q_PROPERTY(int largeVideoMB READ largeVideoMB WRITE setLargeVideoMB NOTIFY settingsChanged)
    // The library's folder as Settings and the access banner show it
    // ("~/Pictures"); empty when the library has no folder.
    Q_PROPERTY(QString libraryFolder READ libraryFolder NOTIFY libraryFolderChanged)
    // Whether the user allowed that folder (it may have gone since).
    Q_PROPERTY(bool libraryAllowed READ libraryAllowed NOTIFY libraryFolderChanged)
    // Allowed, but the folder is no longer there.
    Q_PROPERTY(bool libraryFolderMissing READ libraryFolderMissing NOTIFY libraryFolderChanged)
    // What the user said is not the same; null when the window has no such memory.
    Q_PROPERTY(quillaby::KeptApartModel* keptApart READ keptApart NOTIFY keptApartChanged)

public:
    // PhotoAccess for QML.
    enum Access { NotDetermined, Denied, Limited, Full };
    Q_ENUM(Access)

    static QString noAccessMessage() { return tr("Quillaby needs access to your photos to scan them."); }
    static QString pausedMessage() { return tr("Scan paused. What was checked so far is kept: click Resume scan to carry on."); }
    static QString nothingDeletedPrefix() { return tr("Nothing was deleted: "); }
    static QString partlyDeletedPrefix() { return tr("Some items could not be deleted: "); }

    static constexpr const char* kScanAtStartKey = "scanAtStart";

    // Reads the authorisation (without prompting) and the settings, and takes
    // hasPartial and lastScanDate from the cache. When access is granted and
    // the cache holds records, the last results are then read on a worker and
    // shown (loading meanwhile); with scanAtStart a scan follows. library and
    // settingsStore must outlive the model.
    AppModel(std::unique_ptr<ScanCache> cache, PhotoLibrary& library, SettingsStore& settingsStore,
             QObject* parent = nullptr);
    // Opens the cache, which reads its file; for a large library that takes
    // a while.
    using CacheOpener = std::function<std::unique_ptr<ScanCache>()>;
    // As above, but the cache is opened on the worker that reads the last
    // results, so that the window shows at once: until then loading is true
    // and hasPartial, lastScanDate and the cache's message are not known yet.
    AppModel(CacheOpener openCache, PhotoLibrary& library, SettingsStore& settingsStore,
             QObject* parent = nullptr);
    ~AppModel() override;

    // Observable state.
    Access access() const { return static_cast<Access>(access_); }
    PhotoAccess photoAccess() const { return access_; }
    bool scanning() const { return scanning_; }
    bool deleting() const { return deleting_; }
    bool canScan() const { return !scanning_ && !deleting_; }
    int done() const { return done_; }
    int total() const { return total_; }
    bool hasResults() const { return results_.has_value(); }
    int checked() const { return results_ ? results_->checked : 0; }
    qint64 suggestedBytes() const { return results_ ? results_->suggestedBytes() : 0; }
    // Empty when there is no message.
    QString message() const { return message_; }
    int skippedCount() const { return static_cast<int>(skipped_.size()); }
    QString skippedLine() const;
    QVariantList skippedFiles() const;
    const std::vector<SkippedFile>& skipped() const { return skipped_; }
    bool hasPartial() const { return hasPartial_; }
    // Invalid when absent.
    QDateTime lastScanDate() const { return lastScanDate_; }
    bool lastScanComplete() const { return lastScanComplete_; }
    bool loading() const { return loading_; }
    bool earlierResults() const { return earlierResults_; }
    bool scanAtStart() const { return scanAtStart_; }
    void setScanAtStart(bool value);
    int similarity() const { return settings_.similarity; }
    int blur() const { return settings_.blur; }
    int largeVideoMB() const { return settings_.largeVideoMB; }
    void setSimilarity(int value);
    void setBlur(int value);
    void setLargeVideoMB(int value);

    const std::optional<ScanResults>& results() const { return results_; }
    const std::map<Category, Selection>& selections() const { return selections_; }
    const ScanSettings& settings() const { return settings_; }
    // Stores the settings and regroups when they differ from the current ones.
    void setSettings(const ScanSettings& settings);
    const std::vector<MediaItem>& items() const { return items_; }
    const Signatures& sigs() const { return sigs_; }
    const NearMap& near() const { return near_; }
    // Valid once loading is over (at once for a model given its cache).
    ScanCache& cache() { return *cache_; }
    // The library the model scans (the preview asks it where a video is).
    PhotoLibrary& library() const { return library_; }

    // The two-way binding of one category's selection (an empty one when none).
    const Selection& selection(Category category) const;
    void setSelection(Category category, Selection selection);
    // Marks or unmarks one item in place, as is, without the group rule of
    // Selection::mark; emits selectionsChanged when that changed anything.
    void setMarked(Category category, const std::string& id, bool marked);
    // Selection::mark in place; returns whether the item is marked afterwards.
    bool mark(Category category, const std::string& id);
    // The category's result, or an empty one before the first scan. Valid
    // until the results change (resultsChanged).
    const CategoryResult& result(Category category) const;
    // How many items of the category are marked and their bytes, kept as
    // marks change (no pass over the result).
    int markedCount(Category category) const;
    std::int64_t markedBytes(Category category) const;

    // Reads the authorisation again, without prompting.
    Q_INVOKABLE void refreshAccess();
    // Asks for access when it was never asked, then scans; refused while a
    // scan or deletion runs. While the last results are read, the scan
    // starts once they are shown.
    Q_INVOKABLE void startScan();
    // Asks the running scan to stop after its current batch.
    Q_INVOKABLE void stopScan();
    // Asks the library's access question again (the banner's "Open Settings"),
    // through the reconsider hook when one is set, else the library's request.
    Q_INVOKABLE void openPhotoSettings();
    // Whether an access question is open (until its answer is applied).
    bool askingAccess() const { return askingAccess_; }
    // The library's way to ask again whatever was answered before (for the
    // folder library, FolderLibrary::reconsiderAccess). Runs on a worker; may block.
    void setReconsiderAccess(std::function<LibraryAuthorization()> reconsider) {
        reconsider_ = std::move(reconsider);
    }
    // The library's folder, for a library that is one (the folder library);
    // the window shows and withdraws the permission through these. Each may
    // be called on the GUI thread; unset, the window shows no folder.
    struct LibraryFolder {
        std::function<std::filesystem::path()> root;
        std::function<std::optional<bool>()> answer; // allowed, refused, or never asked
        std::function<void()> stopUsing;             // withdraws the permission
    };
    void setLibraryFolder(LibraryFolder folder);
    // The memory of groups kept apart, asked for its pairs at each regrouping
    // (the model registers itself; null unregisters). Regroups at once.
    void setKeptApart(KeptApartModel* keptApart);
    KeptApartModel* keptApart() const { return keptApart_; }
    QString libraryFolder() const { return libraryFolder_; }
    // The library's folder; empty when the library is not a folder.
    std::filesystem::path libraryRoot() const {
        return folder_.root ? folder_.root() : std::filesystem::path();
    }
    bool libraryAllowed() const { return libraryAllowed_; }
    bool libraryFolderMissing() const { return libraryFolderMissing_; }
    // Settings' "Stop using it": withdraws the permission for the folder;
    // refused while a scan or deletion runs.
    Q_INVOKABLE void stopUsingLibrary();

    // Empties the cache (deleting its file) and returns to the never-scanned
    // state; refused while scanning or reading the last results.
    Q_INVOKABLE void forgetResults();
    // Deletes the assets through the library. Returns false at once (changing
    // nothing) for an empty list or while a scan or deletion runs; otherwise
    // deletionFinished follows.
    Q_INVOKABLE bool deleteItems(const QStringList& ids);
    bool deleteItems(const std::set<std::string>& ids, std::function<void(bool deleted)> done = {});

    // The lifecycle steps, public for tests and the window.
    void runScan();
    // `prepared`, when given, was made from the output's items (on the scan's
    // thread, so that the window does not wait for it).
    void finish(PhotoScanner::Output output,
                std::optional<GroupBuilder::Prepared> prepared = std::nullopt);
    void rebuild();
    void removeDeleted(const std::set<std::string>& ids);
    // Shows again items that a deletion removed and that are back in the
    // library (Undo put their files back), without a new scan. Identifiers
    // this session did not delete are ignored.
    void restoreDeleted(const std::set<std::string>& ids);

signals:
    void accessChanged();
    void scanningChanged();
    void deletingChanged();
    void canScanChanged();
    void doneChanged();
    void totalChanged();
    void resultsChanged();
    void selectionsChanged();
    void settingsChanged();
    void messageChanged();
    void skippedChanged();
    void hasPartialChanged();
    void lastScanDateChanged();
    void lastScanCompleteChanged();
    void loadingChanged();
    void earlierResultsChanged();
    void scanAtStartChanged();
    void libraryFolderChanged();
    void keptApartChanged();
    // A scan ended (finished or stopped) and its results are in.
    void scanFinished();
    // A deletion that deleteItems started is over; deleted tells whether it went through.
    void deletionFinished(bool deleted);
    // Just before deletionFinished: the items the deletion removed (ItemIdText spelling).
    void removedByDeletion(const QStringList& ids);

private:
    void setAccess(PhotoAccess access);
    void setScanning(bool value);
    void setDeleting(bool value);
    void setDone(int value);
    void setTotal(int value);
    void setMessage(const QString& value);
    void setHasPartial(bool value);
    void setLastScanDate(const QDateTime& value);
    void setLastScanComplete(bool value);
    void askAccess(std::function<void()> then, bool reconsider = false);
    bool allowed() const; // access full or limited
    // hasPartial, lastScanDate and the message from the cache as read.
    void takeCacheState();
    // Opens the cache when openCache is set, then reads the last results on
    // the scan's worker when access allows; showLast takes both.
    void loadLast(CacheOpener openCache);
    void showLast(std::shared_ptr<ScanCache> opened, PhotoScanner::Output output,
                  GroupBuilder::Prepared prepared);
    void setLoading(bool value);
    void setEarlierResults(bool value);
    void updateLibraryFolder();
    void deletionAnswered(const std::vector<std::string>& asked, const Status& status,
                          const std::vector<std::string>& remaining,
                          const std::function<void(bool)>& done);

    // Counts of a category kept so that a mark costs no pass over the result.
    struct Tally {
        int count = 0;          // entries of allItems
        std::int64_t bytes = 0; // each identifier once
    };
    struct CategoryTally {
        std::unordered_map<std::string_view, Tally> items; // into results_
        Tally all;
        Tally marked;
    };
    // The tally of a category, made at first use after the results or the
    // selection were replaced.
    const CategoryTally& tally(Category category) const;
    void changeMarked(Category category, const std::string& id, bool marked);

    PhotoLibrary& library_;
    SettingsStore& settingsStore_;
    PhotoAccess access_ = PhotoAccess::notDetermined;
    bool scanning_ = false;
    bool deleting_ = false;
    bool askingAccess_ = false;
    int done_ = 0;
    int total_ = 0;
    std::optional<ScanResults> results_;
    std::map<Category, Selection> selections_;
    mutable std::map<Category, CategoryTally> tallies_;
    ScanSettings settings_;
    QString message_;
    std::vector<SkippedFile> skipped_; // of the last scan
    bool hasPartial_ = false;
    QDateTime lastScanDate_;
    bool lastScanComplete_ = false;
    bool loading_ = false;
    bool earlierResults_ = false;
    bool scanAtStart_ = false;
    bool scanWhenLoaded_ = false; // asked for while the last results were read
    std::vector<MediaItem> items_;
    Signatures sigs_;
    NearMap near_;
    // What regrouping under new settings reuses; made again after the items change.
    std::optional<GroupBuilder::Prepared> prepared_;
    std::function<LibraryAuthorization()> reconsider_;
    LibraryFolder folder_;
    KeptApartModel* keptApart_ = nullptr;
    // What deletions removed this session, so that an undo can show it again.
    struct Removed {
        MediaItem item;
        std::optional<Signature> sig;
        std::optional<std::unordered_map<std::string, float>> near;
    };
    std::map<std::string, Removed> removed_;
    QString libraryFolder_;
    bool libraryAllowed_ = false;
    bool libraryFolderMissing_ = false;
    std::shared_ptr<ScanCache> cache_; // null until opened (see CacheOpener)
    // Last members: destroyed first, stopping the scan and waiting for every
    // worker while everything they use still exists.
    BackgroundJob scanJob_{this};
    BackgroundJob accessJob_{this};
    BackgroundJob deleteJob_{this};
};

} // namespace quillaby
