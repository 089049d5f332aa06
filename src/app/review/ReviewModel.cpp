#include "app/review/ReviewModel.hpp"
#include "app/CategoryText.hpp"

#include "app/PathText.hpp"
#include "app/review/ItemFile.hpp"
#include "app/review/ItemIdText.hpp"
#include "app/review/ReviewGroupModel.hpp"
#include "app/review/ReviewItemModel.hpp"
#include "core/grouping/BestPicker.hpp"

#include <algorithm>
#include <iterator>
#include <QCoreApplication>

namespace quillaby {

ReviewModel::ReviewModel(QObject* parent)
    : QObject(parent), groups_(new ReviewGroupModel(*this)), items_(new ReviewItemModel(this, -1)) {
    groups_->setParent(this);
    items_->setParent(this);
}

ReviewModel::~ReviewModel() = default;

void ReviewModel::setAppModel(AppModel* model) {
    if (model == appModel_)
        return;
    for (const auto& c : connections_)
        disconnect(c);
    connections_.clear();
    appModel_ = model;
    if (model) {
        connections_.push_back(
            connect(model, &AppModel::resultsChanged, this, &ReviewModel::follow));
        connections_.push_back(
            connect(model, &AppModel::selectionsChanged, this, &ReviewModel::followSelection));
    }
    follow();
    emit sourceChanged();
}

void ReviewModel::setCategory(const QString& raw) {
    if (raw == category_)
        return;
    category_ = raw;
    setCurrent(-1);
    follow();
    emit sourceChanged();
}

void ReviewModel::follow() {
    const auto c = categoryFromRaw(category_.toStdString());
    if (!appModel_ || !c)
        return;
    load(appModel_->result(*c), appModel_->selection(*c));
}

void ReviewModel::followSelection() {
    if (editing_)
        return; // our own edit, already shown
    const auto c = categoryFromRaw(category_.toStdString());
    if (appModel_ && c)
        setSelection(appModel_->selection(*c));
}

void ReviewModel::setContent(CategoryResult result, Selection selection) {
    load(std::move(result), std::move(selection));
}

void ReviewModel::load(CategoryResult result, Selection selection) {
    emit resultAboutToChange();
    // A refusal was about the result that is gone.
    setHint(QString());
    result_ = std::move(result);
    selection_ = std::move(selection);
    places_.clear();
    at_.clear();
    groupStart_.clear();
    hasFiles_ = false;
    const std::filesystem::path root = libraryRoot();
    const auto add = [this, &root](const MediaItem& item, int group, int row) {
        at_[item.id].push_back(int(places_.size()));
        places_.push_back({group, row});
        hasFiles_ = hasFiles_ || !ItemFile::name(item, root).isEmpty();
    };
    if (result_.grouped) {
        for (int g = 0; g < int(result_.groups.size()); ++g) {
            groupStart_.push_back(int(places_.size()));
            const auto& items = result_.groups[std::size_t(g)].items;
            for (int r = 0; r < int(items.size()); ++r)
                add(items[std::size_t(r)], g, r);
        }
    } else {
        for (int r = 0; r < int(result_.items.size()); ++r)
            add(result_.items[std::size_t(r)], -1, r);
    }
    allBytes_ = 0;
    for (const auto& [id, positions] : at_) {
        const Place p = places_[std::size_t(positions.front())];
        allBytes_ += std::max<std::int64_t>(item(p.group, p.row)->bytes, 0);
    }
    recount();
    const int before = current_;
    current_ = std::min(current_, int(places_.size()) - 1);
    emit resultChanged();
    emit selectionChanged();
    if (before != current_)
        emit currentChanged();
}

void ReviewModel::setSelection(Selection next) {
    if (next == selection_)
        return;
    std::vector<std::string> changed;
    std::set_symmetric_difference(selection_.marked.begin(), selection_.marked.end(),
                                  next.marked.begin(), next.marked.end(),
                                  std::back_inserter(changed));
    selection_ = std::move(next);
    std::vector<Place> rows;
    for (const auto& id : changed) {
        const auto it = at_.find(id);
        if (it == at_.end())
            continue; // a mark outside the result shows nowhere
        for (int pos : it->second)
            rows.push_back(places_[std::size_t(pos)]);
    }
    std::sort(rows.begin(), rows.end(), [](const Place& a, const Place& b) {
        return a.group != b.group ? a.group < b.group : a.row < b.row;
    });
    // One signal per run of neighbouring rows: "Select all" repaints a
    // group in one go.
    for (std::size_t i = 0; i < rows.size();) {
        std::size_t j = i;
        while (j + 1 < rows.size() && rows[j + 1].group == rows[i].group &&
               rows[j + 1].row <= rows[j].row + 1)
            ++j;
        emit marksChanged(rows[i].group, rows[i].row, rows[j].row);
        i = j + 1;
    }
    recount();
    emit selectionChanged();
}

void ReviewModel::edit(Selection next) {
    setSelection(next);
    const auto c = categoryFromRaw(category_.toStdString());
    if (appModel_ && c)
        appModel_->setSelection(*c, std::move(next));
    emit selectionEdited();
}

QString ReviewModel::summary() const {
    return CategoryText::summary(result_.category);
}

void ReviewModel::recount() {
    int count = 0;
    std::int64_t bytes = 0;
    for (const auto& [id, positions] : at_) {
        if (!selection_.isMarked(id))
            continue;
        count += int(positions.size()); // an item in two groups counts twice
        const Place p = places_[std::size_t(positions.front())];
        bytes += item(p.group, p.row)->freeableBytes(); // its bytes once
    }
    markedCount_ = count;
    markedBytes_ = bytes;
}

void ReviewModel::markChanged(const std::string& id, bool marked) {
    if (const auto it = at_.find(id); it != at_.end()) {
        for (int pos : it->second) {
            const Place p = places_[std::size_t(pos)];
            emit marksChanged(p.group, p.row, p.row);
        }
        const int sign = marked ? 1 : -1;
        markedCount_ += sign * int(it->second.size());
        const Place p = places_[std::size_t(it->second.front())];
        markedBytes_ += sign * item(p.group, p.row)->freeableBytes();
    }
    emit selectionChanged();
    const auto c = categoryFromRaw(category_.toStdString());
    if (appModel_ && c) {
        editing_ = true;
        appModel_->setMarked(*c, id, marked);
        editing_ = false;
    }
    emit selectionEdited();
}

void ReviewModel::setHint(const QString& hint) {
    if (hint != hint_) {
        hint_ = hint;
        emit hintChanged();
    }
}

void ReviewModel::clearHint() {
    setHint(QString());
}

void ReviewModel::setCurrent(int position) {
    const int next = std::clamp(position, -1, int(places_.size()) - 1);
    if (next == current_)
        return;
    const int from = current_;
    current_ = next;
    emit currentMoved(from, next);
    emit currentChanged();
}

int ReviewModel::currentGroup() const {
    if (current_ < 0)
        return -1;
    return std::max(places_[std::size_t(current_)].group, 0);
}

const MediaItem* ReviewModel::item(int group, int row) const {
    if (row < 0)
        return nullptr;
    if (group < 0) {
        if (result_.grouped || row >= int(result_.items.size()))
            return nullptr;
        return &result_.items[std::size_t(row)];
    }
    if (group >= int(result_.groups.size()))
        return nullptr;
    const auto& items = result_.groups[std::size_t(group)].items;
    return row < int(items.size()) ? &items[std::size_t(row)] : nullptr;
}

int ReviewModel::rows(int group) const {
    if (group < 0)
        return result_.grouped ? 0 : int(result_.items.size());
    return group < int(result_.groups.size()) ? int(result_.groups[std::size_t(group)].items.size())
                                              : 0;
}

int ReviewModel::position(int group, int row) const {
    if (row < 0 || row >= rows(group))
        return -1;
    return group < 0 ? row : groupStart_[std::size_t(group)] + row;
}

bool ReviewModel::isKept(int group, const std::string& id) const {
    if (group < 0 || group >= int(result_.groups.size()))
        return false;
    const ItemGroup& g = result_.groups[std::size_t(group)];
    return g.keep.contains(id) || g.locked.contains(id);
}

QString ReviewModel::keepReason(int group, const std::string& id) const {
    if (!isKept(group, id))
        return {};
    const auto text = [](const char* words) {
        return QCoreApplication::translate("ReviewModel", words);
    };
    if (result_.groups[std::size_t(group)].locked.contains(id))
        return text(QT_TRANSLATE_NOOP("ReviewModel", "in a folder whose files are always kept"));
    const auto& items = result_.groups[std::size_t(group)].items;
    if (BestPicker::best(items, result_.category) != id)
        return {};
    const std::optional<BestPicker::Reason> reason = BestPicker::reason(items, result_.category);
    switch (reason.value_or(BestPicker::Reason::only)) {
    case BestPicker::Reason::only:
        return {};
    case BestPicker::Reason::favorite:
        return text(QT_TRANSLATE_NOOP("ReviewModel", "a favourite"));
    case BestPicker::Reason::oldest:
        return text(QT_TRANSLATE_NOOP("ReviewModel", "the oldest copy"));
    case BestPicker::Reason::largerFile:
        return text(QT_TRANSLATE_NOOP("ReviewModel", "the largest file of the best copies"));
    case BestPicker::Reason::firstByName:
        return text(QT_TRANSLATE_NOOP("ReviewModel", "alike in every way, so the first by name"));
    case BestPicker::Reason::burstPick:
        return text(QT_TRANSLATE_NOOP("ReviewModel", "the shot you picked in the burst"));
    case BestPicker::Reason::sharper:
        return text(QT_TRANSLATE_NOOP("ReviewModel", "the sharpest picture"));
    case BestPicker::Reason::morePixels:
        return text(QT_TRANSLATE_NOOP("ReviewModel", "the most pixels"));
    case BestPicker::Reason::longer:
        return text(QT_TRANSLATE_NOOP("ReviewModel", "the longest copy"));
    }
    return {};
}

QString ReviewModel::keepReason(const std::string& id) const {
    const auto at = at_.find(id);
    if (at == at_.end())
        return {};
    for (int position : at->second) {
        const QString reason = keepReason(places_[std::size_t(position)].group, id);
        if (!reason.isEmpty())
            return reason;
    }
    return {};
}

bool ReviewModel::toggle(const QString& text) {
    // One mark changes in place: no copy of the selection, no pass over the result.
    const std::string id = ItemIdText::fromText(text);
    const bool was = selection_.isMarked(id);
    bool ok = true;
    if (was)
        selection_.unmark(id);
    else
        ok = selection_.mark(id, result_);
    if (selection_.isMarked(id) != was)
        markChanged(id, !was);
    setHint(ok ? QString() : Selection::isLocked(id, result_) ? lockedHint() : refusedHint());
    return ok;
}

void ReviewModel::keepOnly(const QString& text) {
    Selection next = selection_;
    next.keepOnly(ItemIdText::fromText(text), result_);
    edit(std::move(next));
    clearHint();
}

void ReviewModel::keepBest(int group) {
    if (group < 0 || group >= int(result_.groups.size()))
        return;
    Selection next = selection_;
    next.keepBest(result_.groups[std::size_t(group)]);
    edit(std::move(next));
    clearHint();
}

void ReviewModel::selectAll() {
    Selection next = selection_;
    next.selectAll(result_);
    edit(std::move(next));
    clearHint();
}

void ReviewModel::clear() {
    edit(Selection{});
    clearHint();
}

QStringList ReviewModel::idsToDelete() const {
    std::set<std::string> ids;
    for (const auto& [id, positions] : at_)
        if (selection_.isMarked(id))
            ids.insert(id);
    return ItemIdText::toTexts(ids);
}

QString ReviewModel::idAt(int position) const {
    if (position < 0 || position >= int(places_.size()))
        return {};
    const Place p = places_[std::size_t(position)];
    return ItemIdText::toText(item(p.group, p.row)->id);
}

QString ReviewModel::fileLocation(const QString& text) const {
    const auto at = at_.find(ItemIdText::fromText(text));
    if (at == at_.end() || at->second.empty())
        return {};
    const Place p = places_[std::size_t(at->second.front())];
    const auto path = ItemFile::location(*item(p.group, p.row), libraryRoot());
    return path ? pathText(*path) : QString();
}

std::filesystem::path ReviewModel::libraryRoot() const {
    return appModel_ ? appModel_->libraryRoot() : std::filesystem::path();
}

int ReviewModel::rowAt(int position) const {
    return position < 0 || position >= int(places_.size()) ? -1
                                                           : places_[std::size_t(position)].row;
}

bool ReviewModel::toggleCurrent() {
    return current_ >= 0 && toggle(idAt(current_));
}

void ReviewModel::moveCurrent(int dx, int dy, int columns) {
    if (places_.empty())
        return;
    if (current_ < 0) {
        setCurrent(0);
        return;
    }
    columns = std::max(columns, 1);
    if (dx != 0) {
        setCurrent(std::clamp(current_ + dx, 0, int(places_.size()) - 1));
        return;
    }
    const Place at = places_[std::size_t(current_)];
    const int size = rows(at.group);
    const int column = at.row % columns;
    int group = at.group;
    int row = at.row + dy * columns;
    if (row >= size) {
        const int lastRowStart = (size - 1) / columns * columns;
        if (at.row < lastRowStart) {
            row = size - 1; // the short last row of the same grid
        } else if (group >= 0 && group + 1 < int(result_.groups.size())) {
            ++group;
            row = std::min(column, rows(group) - 1);
        } else {
            return;
        }
    } else if (row < 0) {
        if (group <= 0)
            return;
        --group;
        const int above = rows(group);
        row = std::min((above - 1) / columns * columns + column, above - 1);
    }
    setCurrent(position(group, row));
}

} // namespace quillaby
