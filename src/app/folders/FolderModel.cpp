#include "app/folders/FolderModel.hpp"

#include "app/DisplayFormat.hpp"
#include "app/PathText.hpp"
#include "app/review/ItemIdText.hpp"
#include "app/SkippedList.hpp"
#include "core/Category.hpp"
#include "core/grouping/GroupBuilder.hpp"

#include <algorithm>
#include <cstdint>
#include <QByteArray>
#include <QFile>
#include <QList>
#include <QLocale>

namespace quillaby {

namespace fs = std::filesystem;

namespace {

fs::path normalFolder(const fs::path& folder) {
    fs::path p = folder.lexically_normal();
    if (!p.has_filename() && p.has_parent_path() && p != p.root_path()) {
        p = p.parent_path(); // "/a/b/" and "/a/b" are one location
    }
    return p;
}

// A folder given as a dropped address; nothing unless it is a local folder.
std::optional<fs::path> droppedFolder(const QUrl& url) {
    if (!url.isLocalFile())
        return std::nullopt;
    const fs::path p(QFile::encodeName(url.toLocalFile()).toStdString());
    std::error_code ec;
    if (!p.is_absolute() || !fs::is_directory(p, ec))
        return std::nullopt;
    return p;
}

// The remembered list: one line per folder, each the path's bytes
// percent-encoded, so that any name (a newline, bytes that are not UTF-8)
// survives the text store.
std::string foldersText(const std::vector<fs::path>& folders) {
    std::string text;
    for (const auto& f : folders) {
        const std::string& bytes = f.native();
        if (!text.empty())
            text += '\n';
        text += QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()))
                    .toPercentEncoding("/")
                    .toStdString();
    }
    return text;
}

std::vector<fs::path> foldersFromText(const std::string& text) {
    std::vector<fs::path> folders;
    const QList<QByteArray> lines =
        QByteArray(text.data(), static_cast<qsizetype>(text.size())).split('\n');
    for (const QByteArray& line : lines) {
        const QByteArray bytes = QByteArray::fromPercentEncoding(line.trimmed());
        const fs::path p(bytes.toStdString());
        if (!bytes.isEmpty() && !bytes.contains('\0') && p.is_absolute())
            folders.push_back(p);
    }
    return folders;
}

int clampToInt(std::int64_t v) {
    return static_cast<int>(std::clamp<std::int64_t>(v, 0, INT32_MAX));
}

} // namespace

QString FolderModel::comparingPhase(qint64 files) {
    return tr("Comparing %1 files…").arg(QLocale().toString(files));
}

QString FolderModel::lookingAtPhase(qint64 images) {
    return tr("Looking at %1 images…").arg(QLocale().toString(images));
}

QString FolderModel::phaseOf(const Progress& progress) {
    switch (progress.stage) {
    case Progress::Stage::listing:
        return listingPhase();
    case Progress::Stage::comparing:
        return comparingPhase(progress.subject);
    case Progress::Stage::measuring:
        return lookingAtPhase(progress.subject);
    case Progress::Stage::scanning:
        break; // not a stage of the folder search
    }
    return QString::fromStdString(progress.label());
}

QString FolderModel::tooManyImagesMessage() {
    return tr("More than %1 images: similar images were not checked. Choose fewer folders to "
              "include them.")
        .arg(QLocale().toString(static_cast<qint64>(FolderSearch::kImageLimit)));
}

QString FolderModel::filesTrashedMessage(qint64 count, qint64 freedBytes) {
    if (freedBytes <= 0 && count > 0) {
        return tr("%n file(s) moved to the Trash. This frees no space: the same files have "
                  "other names that stay.",
                  nullptr, int(count));
    }
    return tr("%n file(s) moved to the Trash. Emptying the Trash frees %1; until then you can "
              "put them back.",
              nullptr, int(count))
        .arg(DisplayFormat::bytes(freedBytes));
}

QString FolderModel::trashFailuresMessage(qint64 count) {
    return tr("%n file(s) could not be moved to the Trash (they may be locked or read-only).",
              nullptr, int(count));
}

FolderModel::FolderModel(std::shared_ptr<TrashCan> trashCan, std::shared_ptr<FolderChooser> chooser,
                         QObject* parent)
    : QObject(parent), trashCan_(std::move(trashCan)), chooser_(std::move(chooser)) {}

FolderModel::~FolderModel() = default;

QStringList FolderModel::folders() const {
    QStringList out;
    for (const auto& f : folders_) {
        out << pathText(f);
    }
    return out;
}

void FolderModel::setIncludeSimilar(bool on) {
    if (includeSimilar_ != on) {
        includeSimilar_ = on;
        emit includeSimilarChanged();
    }
}

int FolderModel::duplicateGroupCount() const {
    return duplicates_ ? static_cast<int>(duplicates_->groups.size()) : 0;
}

int FolderModel::similarGroupCount() const {
    return similar_ ? static_cast<int>(similar_->groups.size()) : 0;
}

void FolderModel::setDupSelection(Selection selection) {
    if (dupSelection_ != selection) {
        dupSelection_ = std::move(selection);
        emit dupSelectionChanged();
    }
}

void FolderModel::setSimSelection(Selection selection) {
    if (simSelection_ != selection) {
        simSelection_ = std::move(selection);
        emit simSelectionChanged();
    }
}

void FolderModel::setRunning(bool on) {
    if (running_ != on) {
        running_ = on;
        emit runningChanged();
    }
}

void FolderModel::setPhase(const QString& text) {
    if (phase_ != text) {
        phase_ = text;
        emit phaseChanged();
    }
}

void FolderModel::setDone(int value) {
    if (done_ != value) {
        done_ = value;
        emit doneChanged();
    }
}

void FolderModel::setTotal(int value) {
    if (total_ != value) {
        total_ = value;
        emit totalChanged();
    }
}

void FolderModel::setMessage(const QString& text, bool done) {
    if (message_ != text || messageIsDone_ != done) {
        message_ = text;
        messageIsDone_ = done;
        emit messageChanged();
    }
}

void FolderModel::setFilesChecked(qint64 value) {
    if (filesChecked_ != value) {
        filesChecked_ = value;
        emit filesCheckedChanged();
    }
}

void FolderModel::setDuplicates(std::optional<CategoryResult> result) {
    if (duplicates_ != result) {
        duplicates_ = std::move(result);
        emit duplicatesChanged();
    }
}

void FolderModel::setSimilar(std::optional<CategoryResult> result) {
    if (similar_ != result) {
        similar_ = std::move(result);
        emit similarChanged();
    }
}

void FolderModel::set(const QString& phase, int done, int total) {
    setPhase(phase);
    setDone(done);
    setTotal(total);
}

void FolderModel::foldersEdited() {
    if (store_) {
        store_->setText(kFoldersKey, foldersText(folders_));
        store_->setText(kReferenceKey,
                        foldersText(std::vector<fs::path>(reference_.begin(), reference_.end())));
    }
    emit foldersChanged();
}

void FolderModel::rememberIn(SettingsStore& store) {
    store_ = nullptr; // adding the remembered ones rewrites nothing
    const bool before = !folders_.empty();
    if (const auto text = store.text(kFoldersKey)) {
        for (const auto& f : foldersFromText(*text))
            add(f);
    }
    if (const auto text = store.text(kReferenceKey)) {
        for (const auto& f : foldersFromText(*text))
            setReference(f, true);
    }
    store_ = &store;
    if (before)
        foldersEdited();
}

QStringList FolderModel::referenceFolders() const {
    QStringList out;
    for (const auto& f : folders_) {
        if (reference_.contains(f))
            out << pathText(f);
    }
    return out;
}

bool FolderModel::isReference(const fs::path& folder) const {
    return reference_.contains(normalFolder(folder));
}

void FolderModel::setReference(const fs::path& folder, bool on) {
    const auto p = normalFolder(folder);
    if (running_ || std::find(folders_.begin(), folders_.end(), p) == folders_.end())
        return;
    if (!(on ? reference_.insert(p).second : reference_.erase(p) > 0))
        return;
    foldersEdited();
    if (duplicates_ || similar_) {
        // The marks shown were made without this setting and could send a
        // file of a kept folder to the Trash: the results go until a search
        // applies it.
        setDuplicates(std::nullopt);
        setSimilar(std::nullopt);
        setDupSelection({});
        setSimSelection({});
        setMessage(referenceChangedMessage());
    }
}

QString FolderModel::referenceChangedMessage() {
    return tr("Which folders' files are always kept has changed. Find duplicates again to see "
              "the groups with it.");
}

void FolderModel::setReference(const QString& folder, bool on) {
    setReference(pathFromText(folder), on);
}

void FolderModel::add(const fs::path& folder) {
    const auto p = normalFolder(folder);
    if (std::find(folders_.begin(), folders_.end(), p) == folders_.end()) {
        folders_.push_back(p);
        foldersEdited();
    }
}

bool FolderModel::acceptsDrop(const QList<QUrl>& urls) const {
    return !running_ && std::any_of(urls.begin(), urls.end(),
                                    [](const QUrl& u) { return droppedFolder(u).has_value(); });
}

int FolderModel::addDropped(const QList<QUrl>& urls) {
    if (running_)
        return 0;
    const auto before = folders_.size();
    for (const QUrl& url : urls) {
        if (const auto folder = droppedFolder(url))
            add(*folder);
    }
    return static_cast<int>(folders_.size() - before);
}

void FolderModel::choose() {
    if (!chooser_) {
        return;
    }
    FolderChooser::Request request{choosePrompt(), chooseMessage(), true, true};
    chooser_->chooseFolders(request, [this](FolderChooser::Answer answer) {
        if (answer) {
            for (const auto& f : *answer) {
                add(f);
            }
        }
    });
}

void FolderModel::remove(const fs::path& folder) {
    const auto p = normalFolder(folder);
    const auto before = folders_.size();
    std::erase(folders_, p);
    reference_.erase(p);
    if (folders_.size() != before) {
        foldersEdited();
    }
}

void FolderModel::remove(const QString& folder) {
    remove(pathFromText(folder));
}

void FolderModel::scan(float threshold) {
    if (running_ || folders_.empty()) {
        return;
    }
    setRunning(true);
    set(listingPhase(), 0, 0);
    setMessage({});
    setDuplicates(std::nullopt);
    setSimilar(std::nullopt);

    FolderSearch::Events events;
    events.progress = job_.progress(
        [this](const Progress& p) { set(phaseOf(p), clampToInt(p.done), clampToInt(p.total)); });
    FolderSearch::Decisions decisions;
    decisions.referenceFolders.assign(reference_.begin(), reference_.end());
    if (keptApart_.groups)
        decisions.keptApart = keptApart_.groups();
    job_.start([this, events = std::move(events), hook = stopCheckHook_, folders = folders_,
                similar = includeSimilar_, threshold,
                decisions = std::move(decisions)](std::stop_token stop) mutable {
        events.cancelled = [stop, hook] {
            if (hook) {
                hook();
            }
            return stop.stop_requested();
        };
        auto output = FolderSearch::run(folders, similar, threshold, events, decisions);
        job_.post([this, output = std::move(output)]() mutable { finish(std::move(output)); });
    });
}

void FolderModel::scanAtLevel(int similarity) {
    scan(GroupBuilder::kSimilarityLevels[GroupBuilder::level(similarity)]);
}

QString FolderModel::skippedLine() const {
    return skippedLineText(skipped_);
}

QVariantList FolderModel::skippedFiles() const {
    return skippedEntries(skipped_);
}

void FolderModel::finish(FolderSearch::Output output) {
    CategoryResult dups = CategoryResult::empty(Category::duplicates);
    dups.groups = std::move(output.duplicates);
    CategoryResult sims = CategoryResult::empty(Category::similar);
    sims.groups = std::move(output.similar);
    setDupSelection(Selection::suggested(dups, false));
    setSimSelection(Selection::suggested(sims, false));
    searchDuplicates_ = dups;
    searchSimilar_ = sims;
    trashed_.clear();
    setDuplicates(std::move(dups));
    setSimilar(std::move(sims));
    setFilesChecked(output.filesChecked);
    skipped_ = std::move(output.skipped);
    emit skippedChanged();
    set({}, done_, total_);
    setMessage(output.cancelled       ? stoppedMessage()
               : output.tooManyImages ? tooManyImagesMessage()
                                      : QString());
    setRunning(false);
}

void FolderModel::stop() {
    if (running_) {
        job_.stop();
    }
}

std::set<std::string> FolderModel::trash(const std::set<std::string>& ids) {
    if (running_) {
        return {};
    }
    std::set<std::string> removed;
    std::set<std::string> movedNames;
    qint64 failures = 0;
    qint64 freed = 0;
    // Moved, or gone already: either way not there any more.
    auto moveName = [&](const std::string& name) {
        const fs::path path(name);
        const Status status = trashCan_ ? trashCan_->moveToTrash(path) : Status::failed("no Trash");
        std::error_code ec;
        if (status.ok() || !fs::exists(fs::symlink_status(path, ec))) {
            movedNames.insert(name);
            return true;
        }
        return false;
    };
    for (const auto& id : ids) {
        const MediaItem* item = itemOf(id);
        std::error_code ec;
        const auto size = item ? item->freeableBytes() : std::int64_t(fs::file_size(id, ec));
        if (!moveName(id)) {
            ++failures;
            continue;
        }
        removed.insert(id);
        // A file's space is freed only with every name it has.
        bool allGone = true;
        if (item) {
            for (const auto& name : item->otherNames) {
                allGone = moveName(name) && allGone;
            }
        }
        if (allGone && !ec) {
            freed += size;
        }
    }
    if (duplicates_) {
        setDuplicates(duplicates_->removing(removed));
    }
    if (similar_) {
        setSimilar(similar_->removing(removed));
    }
    auto without = [&](Selection s) {
        for (const auto& id : removed) {
            s.marked.erase(id);
        }
        return s;
    };
    setDupSelection(without(dupSelection_));
    setSimSelection(without(simSelection_));
    if (failures == 0) {
        setMessage(filesTrashedMessage(static_cast<qint64>(removed.size()), freed), true);
    } else {
        setMessage(trashFailuresMessage(failures));
    }
    trashed_.insert(removed.begin(), removed.end());
    if (!movedNames.empty()) {
        emit filesTrashed(ItemIdText::toTexts(movedNames));
    }
    return removed;
}

bool FolderModel::notSame(bool similar, int group) {
    auto& result = similar ? similar_ : duplicates_;
    if (running_ || !keptApart_.remember || !result || group < 0 ||
        group >= static_cast<int>(result->groups.size()))
        return false;
    const ItemGroup g = result->groups[static_cast<std::size_t>(group)];
    std::vector<std::string> keys;
    std::vector<std::string> paths;
    for (const auto& item : g.items) {
        if (const auto key = FolderDecisions::contentKey(item.id)) {
            keys.push_back(*key);
            paths.push_back(item.id);
        }
    }
    if (keys.size() < 2 || !keptApart_.remember(std::move(keys), paths).ok())
        return false;
    // Every two of its files are kept apart now: the group comes apart whole.
    std::set<std::string> ids(paths.begin(), paths.end());
    for (const auto& item : g.items)
        ids.insert(item.id);
    auto without = [&](CategoryResult r) {
        std::erase_if(r.groups, [&](const ItemGroup& other) { return other.id == g.id; });
        return r;
    };
    auto& searched = similar ? searchSimilar_ : searchDuplicates_;
    if (searched)
        searched = without(*searched);
    Selection selection = similar ? simSelection_ : dupSelection_;
    for (const auto& id : ids)
        selection.marked.erase(id);
    if (similar) {
        setSimilar(without(*similar_));
        setSimSelection(std::move(selection));
    } else {
        setDuplicates(without(*duplicates_));
        setDupSelection(std::move(selection));
    }
    return true;
}

const MediaItem* FolderModel::itemOf(const std::string& id) const {
    for (const auto* result : {&duplicates_, &similar_}) {
        if (!*result) {
            continue;
        }
        if (const ItemGroup* g = (*result)->group(id)) {
            for (const auto& item : g->items) {
                if (item.id == id) {
                    return &item;
                }
            }
        }
    }
    return nullptr;
}

void FolderModel::restoreTrashed(const std::set<std::string>& paths) {
    std::size_t back = 0;
    for (const auto& path : paths) {
        back += trashed_.erase(path);
    }
    if (back == 0 || running_) {
        return;
    }
    setMessage({}); // it told of the move that was just undone
    if (searchDuplicates_ && duplicates_) {
        setDuplicates(searchDuplicates_->removing(trashed_));
    }
    if (searchSimilar_ && similar_) {
        setSimilar(searchSimilar_->removing(trashed_));
    }
}

} // namespace quillaby
