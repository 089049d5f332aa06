#include "app/review/ReviewItemModel.hpp"

#include "app/DisplayFormat.hpp"
#include "app/PathText.hpp"
#include "app/review/ItemFile.hpp"
#include "app/review/ItemIdText.hpp"
#include "app/thumbnails/ThumbUrl.hpp"
#include "core/Format.hpp"
#include "core/MediaKind.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <QDateTime>
#include <QStringList>

namespace quillaby {

namespace {

// The other names of a file with hard links, one line each, and what that
// means for the space it takes.
QString namesDetail(const MediaItem& item) {
    QStringList lines;
    for (const auto& name : item.otherNames)
        lines << ReviewItemModel::tr("Also named %1").arg(shortPathText(name));
    if (item.namedElsewhere)
        lines << ReviewItemModel::tr(
            "It has other names outside these folders: moving it to the Trash frees no space.");
    else if (!item.otherNames.empty())
        lines << ReviewItemModel::tr("Its names are marked and moved together.");
    return lines.join(QLatin1Char('\n'));
}

} // namespace

ReviewItemModel::ReviewItemModel(QObject* parent) : QAbstractListModel(parent) {}

ReviewItemModel::ReviewItemModel(ReviewModel* review, int group, QObject* parent)
    : QAbstractListModel(parent), group_(group) {
    setReview(review);
}

void ReviewItemModel::setReview(ReviewModel* review) {
    if (review == review_)
        return;
    beginResetModel();
    for (const auto& c : connections_)
        disconnect(c);
    connections_.clear();
    review_ = review;
    if (review) {
        connections_.push_back(connect(review, &ReviewModel::resultAboutToChange, this,
                                       &ReviewItemModel::beginResetModel));
        connections_.push_back(connect(review, &ReviewModel::resultChanged, this, [this] {
            rows_ = review_->rows(group_);
            endResetModel();
        }));
        connections_.push_back(
            connect(review, &ReviewModel::marksChanged, this, &ReviewItemModel::marksChanged));
        connections_.push_back(
            connect(review, &ReviewModel::currentMoved, this, &ReviewItemModel::currentMoved));
    }
    rows_ = review ? review->rows(group_) : 0;
    endResetModel();
    emit reviewChanged();
}

void ReviewItemModel::setGroup(int group) {
    if (group == group_)
        return;
    beginResetModel();
    group_ = group;
    rows_ = review_ ? review_->rows(group_) : 0;
    endResetModel();
    emit groupChanged();
}

void ReviewItemModel::marksChanged(int group, int first, int last) {
    if (group != group_ || rows_ == 0)
        return;
    first = std::max(first, 0);
    last = std::min(last, rows_ - 1);
    if (first <= last)
        emit dataChanged(index(first), index(last), {MarkedRole});
}

void ReviewItemModel::currentMoved(int from, int to) {
    if (!review_)
        return;
    for (int pos : {from, to}) {
        if (pos < 0)
            continue;
        // Positions of this model are a run starting at its first row's.
        const int start = review_->position(group_, 0);
        const int row = pos - start;
        if (start >= 0 && row >= 0 && row < rows_)
            emit dataChanged(index(row), index(row), {CurrentRole});
    }
}

int ReviewItemModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_;
}

QVariant ReviewItemModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid) ||
        !review_)
        return {};
    // Read the review's current result: an item deleted meanwhile has no data.
    const MediaItem* item = review_->item(group_, index.row());
    if (!item)
        return {};
    switch (role) {
    case ItemIdRole:
        return ItemIdText::toText(item->id);
    case PositionRole:
        return review_->position(group_, index.row());
    case KindRole:
        return QString::fromUtf8(rawValue(item->kind).data());
    case BytesRole:
        return double(std::max<std::int64_t>(item->bytes, 0));
    case SizeTextRole:
        return DisplayFormat::bytes(item->bytes);
    case DateRole:
        return item->date ? QDateTime::fromMSecsSinceEpoch(
                                std::llround(secondsSince1970(*item->date) * 1000.0))
                          : QDateTime();
    case DurationRole:
        return item->duration;
    case DurationTextRole:
        return item->kind == MediaKind::video
                   ? QString::fromStdString(Format::duration(item->duration))
                   : QString();
    case FavoriteRole:
        return item->favorite;
    case LiveRole:
        return item->isLive;
    case FileNameRole:
        return ItemFile::name(*item, review_->libraryRoot());
    case FolderRole:
        return ItemFile::folder(*item, review_->libraryRoot());
    case MarkedRole:
        return review_->isMarked(item->id);
    case BestRole:
        return review_->isKept(group_, item->id);
    case BestReasonRole:
        return review_->keepReason(group_, item->id);
    case ShowKeepRole:
        return group_ >= 0;
    case CurrentRole:
        return review_->current() >= 0 &&
               review_->current() == review_->position(group_, index.row());
    case ThumbSourceRole:
        return item->fileURL ? ThumbUrl::forFile(*item->fileURL) : ThumbUrl::forAsset(item->id);
    case NamesNoteRole:
        return item->otherNames.empty()
                   ? (item->namedElsewhere ? tr("named elsewhere too") : QString())
                   : tr("%n name(s)", nullptr, int(item->otherNames.size()) + 1);
    case NamesDetailRole:
        return namesDetail(*item);
    default:
        return {};
    }
}

QHash<int, QByteArray> ReviewItemModel::roleNames() const {
    return {{ItemIdRole, "itemId"},
            {PositionRole, "position"},
            {KindRole, "kind"},
            {BytesRole, "bytes"},
            {SizeTextRole, "sizeText"},
            {DateRole, "date"},
            {DurationRole, "duration"},
            {DurationTextRole, "durationText"},
            {FavoriteRole, "favorite"},
            {LiveRole, "live"},
            {FileNameRole, "fileName"},
            {FolderRole, "folder"},
            {MarkedRole, "marked"},
            {BestRole, "best"},
            {BestReasonRole, "bestReason"},
            {NamesNoteRole, "namesNote"},
            {NamesDetailRole, "namesDetail"},
            {ShowKeepRole, "showKeep"},
            {CurrentRole, "current"},
            {ThumbSourceRole, "thumbSource"}};
}

} // namespace quillaby
