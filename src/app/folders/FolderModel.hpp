// FolderModel: the model behind the folder search. It keeps the folders the
// user chose, runs the search (exact duplicates, then optionally similar
// images) on a worker thread with a visible phase and progress, publishes the
// results as two category results with their selections, and moves chosen
// files to the Trash.
//
// A GUI-thread object: every property, call and signal belongs to the thread
// that created it. The search reports back with queued calls; stop() asks it
// to end at its next file or batch of images. The destructor stops a running
// search and waits for its thread. The services are shared with the caller;
// a settings store given to rememberIn() must outlive the model.
#pragma once

#include "app/BackgroundJob.hpp"
#include "app/prompts/FolderChooser.hpp"
#include "core/CategoryResult.hpp"
#include "core/Selection.hpp"
#include "core/SettingsStore.hpp"
#include "folders/FolderSearch.hpp"
#include "library/trash/TrashCan.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <QUrl>
#include <QVariantList>
#include <set>
#include <string>
#include <vector>

namespace quillaby {

class FolderModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("FolderModel is made by the application and passed in")

    Q_PROPERTY(QStringList folders READ folders NOTIFY foldersChanged)
    // The chosen folders whose files are always kept (a subset of folders).
    Q_PROPERTY(QStringList referenceFolders READ referenceFolders NOTIFY foldersChanged)
    Q_PROPERTY(bool includeSimilar READ includeSimilar WRITE setIncludeSimilar NOTIFY
                   includeSimilarChanged)
    Q_PROPERTY(bool running READ running NOTIFY runningChanged)
    Q_PROPERTY(QString phase READ phase NOTIFY phaseChanged)
    Q_PROPERTY(int done READ done NOTIFY doneChanged)
    Q_PROPERTY(int total READ total NOTIFY totalChanged)
    Q_PROPERTY(bool hasDuplicates READ hasDuplicates NOTIFY duplicatesChanged)
    Q_PROPERTY(int duplicateGroupCount READ duplicateGroupCount NOTIFY duplicatesChanged)
    Q_PROPERTY(bool hasSimilar READ hasSimilar NOTIFY similarChanged)
    Q_PROPERTY(int similarGroupCount READ similarGroupCount NOTIFY similarChanged)
    Q_PROPERTY(int dupMarkedCount READ dupMarkedCount NOTIFY dupSelectionChanged)
    Q_PROPERTY(int simMarkedCount READ simMarkedCount NOTIFY simSelectionChanged)
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)
    Q_PROPERTY(bool hasMessage READ hasMessage NOTIFY messageChanged)
    // The message tells of something done as asked (files moved to the
    // Trash), not of a problem.
    Q_PROPERTY(bool messageIsDone READ messageIsDone NOTIFY messageChanged)
    Q_PROPERTY(qint64 filesChecked READ filesChecked NOTIFY filesCheckedChanged)
    // What the last search could not read: the count, the line that says it
    // (empty for none) and the list ({path, reason} each).
    Q_PROPERTY(int skippedCount READ skippedCount NOTIFY skippedChanged)
    Q_PROPERTY(QString skippedLine READ skippedLine NOTIFY skippedChanged)
    Q_PROPERTY(QVariantList skippedFiles READ skippedFiles NOTIFY skippedChanged)

public:
    static QString listingPhase() { return tr("Listing files…"); }
    static QString stoppedMessage() { return tr("Stopped. These are the results so far."); }
    static QString choosePrompt() { return tr("Choose"); }
    // Where the chosen folders are remembered between launches.
    static constexpr const char* kFoldersKey = "folders/chosen";
    // ... and which of them keep every file, in the same spelling.
    static constexpr const char* kReferenceKey = "folders/reference";
    static QString chooseMessage() {
        return tr("Choose the folders to look through. Files are only read; nothing changes "
                  "until you move files to the Trash.");
    }

    // Texts with numbers in the locale's digit grouping (QLocale()).
    static QString comparingPhase(qint64 files);
    static QString lookingAtPhase(qint64 images);
    // The phase line of a stage of the search: one of the above.
    static QString phaseOf(const Progress& progress);
    static QString tooManyImagesMessage();
    static QString referenceChangedMessage();
    // Texts with plain decimal counts. freedBytes: what emptying the Trash
    // frees of the moved files (nothing for a file with names elsewhere).
    static QString filesTrashedMessage(qint64 count, qint64 freedBytes);
    static QString trashFailuresMessage(qint64 count);

    FolderModel(std::shared_ptr<TrashCan> trashCan, std::shared_ptr<FolderChooser> chooser,
                QObject* parent = nullptr);
    ~FolderModel() override;
    FolderModel(const FolderModel&) = delete;
    FolderModel& operator=(const FolderModel&) = delete;

    // Observable state.
    QStringList folders() const;
    const std::vector<std::filesystem::path>& folderPaths() const { return folders_; }
    QStringList referenceFolders() const;
    bool isReference(const std::filesystem::path& folder) const;
    bool includeSimilar() const { return includeSimilar_; }
    void setIncludeSimilar(bool on);
    bool running() const { return running_; }
    QString phase() const { return phase_; }
    int done() const { return done_; }
    int total() const { return total_; }
    const std::optional<CategoryResult>& duplicates() const { return duplicates_; }
    const std::optional<CategoryResult>& similar() const { return similar_; }
    bool hasDuplicates() const { return duplicates_.has_value(); }
    bool hasSimilar() const { return similar_.has_value(); }
    int duplicateGroupCount() const;
    int similarGroupCount() const;
    // The two-way bindings of the two selections.
    const Selection& dupSelection() const { return dupSelection_; }
    const Selection& simSelection() const { return simSelection_; }
    void setDupSelection(Selection selection);
    void setSimSelection(Selection selection);
    int dupMarkedCount() const { return static_cast<int>(dupSelection_.marked.size()); }
    int simMarkedCount() const { return static_cast<int>(simSelection_.marked.size()); }
    // Empty when there is no message.
    QString message() const { return message_; }
    bool hasMessage() const { return !message_.isEmpty(); }
    bool messageIsDone() const { return messageIsDone_; }
    qint64 filesChecked() const { return filesChecked_; }
    int skippedCount() const { return static_cast<int>(skipped_.size()); }
    QString skippedLine() const;
    QVariantList skippedFiles() const;
    const std::vector<SkippedFile>& skipped() const { return skipped_; }

    // Tests: called on the search thread wherever the search checks for a
    // stop (every listed item, every size group, every batch of images), so
    // that a test can hold the search at a known point. Set before scan().
    void setStopCheckHook(std::function<void()> hook) { stopCheckHook_ = std::move(hook); }

    // Takes the folders remembered in the store (those not in the list yet,
    // in their order) and from now on writes the list there whenever it
    // changes. The store must outlive the model.
    void rememberIn(SettingsStore& store);

    // Asks the chooser for folders; those not yet in the list are appended in
    // the chooser's order. A cancelled chooser changes nothing.
    Q_INVOKABLE void choose();
    // Appends the folder unless it is in the list already (tests, drops).
    void add(const std::filesystem::path& folder);
    // Removes every equal entry from the list; the last results stay.
    void remove(const std::filesystem::path& folder);
    Q_INVOKABLE void remove(const QString& folder);
    // Whether the files below a chosen folder are always kept: never marked
    // nor suggested, and the kept copy of any group they are in; a group of
    // only such files is not shown. Applies from the next search; nothing
    // while a search runs or for a folder not in the list.
    void setReference(const std::filesystem::path& folder, bool on);
    Q_INVOKABLE void setReference(const QString& folder, bool on);
    // Whether a drop of these addresses would add a folder: some of them are
    // local folders and no search runs.
    Q_INVOKABLE bool acceptsDrop(const QList<QUrl>& urls) const;
    // Adds the local folders among the dropped addresses (files and other
    // addresses are ignored); nothing while a search runs. Returns how many
    // were new.
    Q_INVOKABLE int addDropped(const QList<QUrl>& urls);
    // Starts a search with the feature distance threshold; does nothing while
    // one runs or when no folder is chosen.
    Q_INVOKABLE void scan(float threshold);
    // scan() with the threshold of the photo setting's similarity level
    // (clamped to the level table).
    Q_INVOKABLE void scanAtLevel(int similarity);
    // Stops the running search at its next file or batch of images; it ends
    // with the results found so far and the stopped message.
    Q_INVOKABLE void stop();
    // "Not the same" on a group of a result (similar: the similar images):
    // its files are remembered by content in the kept-apart memory, so they
    // never share a group again, and the group leaves the result now. False
    // when there is no such group, no memory, or it could not be saved.
    Q_INVOKABLE bool notSame(bool similar, int group);
    // The memory "Not the same" writes to and every search reads: the
    // remembered groups of content keys, and remembering one more group
    // (keys, paths). Unset: nothing is kept apart.
    struct KeptApartMemory {
        std::function<std::vector<std::vector<std::string>>()> groups;
        std::function<Status(std::vector<std::string> keys, std::vector<std::string> paths)>
            remember;
    };
    void setKeptApart(KeptApartMemory memory) { keptApart_ = std::move(memory); }
    // Sets the phase, done and total together.
    void set(const QString& phase, int done, int total);
    // Moves the files to the Trash, each with its other names (hard links),
    // and returns the identifiers that are gone afterwards (moved, or no
    // longer on disk). The message says how much space that frees. Refused
    // (empty set, nothing changed) while a search runs.
    std::set<std::string> trash(const std::set<std::string>& ids);
    // Shows again files of the last search that trash removed and that are
    // back (Undo put them back from the Trash), unmarked, without a new search.
    void restoreTrashed(const std::set<std::string>& paths);

signals:
    void foldersChanged();
    void includeSimilarChanged();
    void runningChanged();
    void phaseChanged();
    void doneChanged();
    void totalChanged();
    void duplicatesChanged();
    void similarChanged();
    void dupSelectionChanged();
    void simSelectionChanged();
    void messageChanged();
    void filesCheckedChanged();
    void skippedChanged();
    // trash moved these files (or found them gone): their paths.
    void filesTrashed(const QStringList& paths);

private:
    void setRunning(bool on);
    void setPhase(const QString& text);
    void setDone(int value);
    void setTotal(int value);
    void setMessage(const QString& text, bool done = false);
    void setFilesChecked(qint64 value);
    void setDuplicates(std::optional<CategoryResult> result);
    void setSimilar(std::optional<CategoryResult> result);
    void finish(FolderSearch::Output output);
    void foldersEdited();
    // The item of the last search's results with that identifier, or null.
    const MediaItem* itemOf(const std::string& id) const;

    std::shared_ptr<TrashCan> trashCan_;
    std::shared_ptr<FolderChooser> chooser_;
    SettingsStore* store_ = nullptr;
    KeptApartMemory keptApart_;

    std::vector<std::filesystem::path> folders_;
    std::set<std::filesystem::path> reference_; // always among folders_
    bool includeSimilar_ = true;
    bool running_ = false;
    QString phase_;
    int done_ = 0;
    int total_ = 0;
    std::optional<CategoryResult> duplicates_;
    std::optional<CategoryResult> similar_;
    // The last search's results before anything was trashed, and what was
    // trashed since: an undo shows the files again from these.
    std::optional<CategoryResult> searchDuplicates_;
    std::optional<CategoryResult> searchSimilar_;
    std::set<std::string> trashed_;
    Selection dupSelection_;
    Selection simSelection_;
    QString message_;
    bool messageIsDone_ = false;
    qint64 filesChecked_ = 0;
    std::vector<SkippedFile> skipped_;
    std::function<void()> stopCheckHook_;

    // Last member: destroyed first, stopping and waiting for the search
    // while everything it reports into still exists.
    BackgroundJob job_{this};
};

} // namespace quillaby
