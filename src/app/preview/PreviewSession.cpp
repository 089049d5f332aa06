#include "app/preview/PreviewSession.hpp"

#include "app/AppModel.hpp"
#include "app/DisplayFormat.hpp"
#include "app/PathText.hpp"
#include "app/review/ItemFile.hpp"
#include "app/review/ItemIdText.hpp"
#include "app/review/ReviewModel.hpp"
#include "app/thumbnails/ThumbUrl.hpp"
#include "core/Format.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <QFileInfo>
#include <QVariantMap>

namespace quillaby {

PreviewSession::PreviewSession(QObject* parent) : QObject(parent) {}

void PreviewSession::setReview(ReviewModel* review) {
    if (review_ == review)
        return;
    if (review_)
        disconnect(review_, nullptr, this, nullptr);
    review_ = review;
    if (review_)
        connect(review_, &ReviewModel::resultChanged, this, &PreviewSession::reload);
    emit inputChanged();
    reload();
}

void PreviewSession::setAppModel(AppModel* model) {
    if (appModel_ == model)
        return;
    appModel_ = model;
    emit inputChanged();
    if (item_)
        showAt(position_);
}

// The result changed under the sheet (a deletion, a new scan): the same item
// stays shown when it is still there, else the one now at its place.
void PreviewSession::reload() {
    items_ = review_ ? review_->result().allItems() : std::vector<MediaItem>{};
    if (!item_) {
        emit changed();
        return;
    }
    const auto same = std::find_if(items_.begin(), items_.end(),
                                   [&](const MediaItem& item) { return item.id == item_->id; });
    if (same != items_.end())
        showAt(int(same - items_.begin()));
    else if (items_.empty())
        clear();
    else
        showAt(std::min(position_, count() - 1));
}

bool PreviewSession::show(const QString& itemId) {
    const std::string id = ItemIdText::fromText(itemId);
    const auto found = std::find_if(items_.begin(), items_.end(),
                                    [&](const MediaItem& item) { return item.id == id; });
    if (found == items_.end()) {
        clear();
        return false;
    }
    showAt(int(found - items_.begin()));
    return true;
}

bool PreviewSession::step(int by) {
    if (!item_)
        return false;
    const int next = position_ + by;
    if (next < 0 || next >= count())
        return false;
    showAt(next);
    return true;
}

void PreviewSession::clear() {
    item_.reset();
    position_ = -1;
    videoSource_.clear();
    motionSource_.clear();
    videoProblem_.clear();
    emit changed();
}

void PreviewSession::showAt(int position) {
    position_ = position;
    item_ = items_[std::size_t(position)];
    findVideo();
    emit changed();
}

// Only library items play: a folder's file is never a video here, and its
// motion, if any, is not known.
void PreviewSession::findVideo() {
    videoSource_.clear();
    motionSource_.clear();
    videoProblem_.clear();
    const bool video = item_->kind == MediaKind::video;
    const bool live = item_->kind == MediaKind::photo && item_->isLive;
    if (item_->fileURL || !appModel_ || !(video || live))
        return;
    const std::optional<std::string> location = appModel_->library().videoLocation(item_->id);
    const QString path = location ? pathText(*location) : QString();
    const QFileInfo file(path);
    QString problem;
    if (!location)
        problem = videoUnavailable();
    else if (!file.exists())
        problem = videoGone();
    else if (!file.isFile() || !file.isReadable())
        problem = videoUnreadable();
    if (video) {
        videoProblem_ = problem;
        if (problem.isEmpty())
            videoSource_ = QUrl::fromLocalFile(path);
    } else if (problem.isEmpty()) {
        // A Live Photo without its motion is just a photo: no control, no line.
        motionSource_ = QUrl::fromLocalFile(path);
    }
}

QString PreviewSession::playerProblem(bool motion) const {
    return motion ? motionUnsupported() : videoUnsupported();
}

QString PreviewSession::timeText(double milliseconds) const {
    return QString::fromStdString(Format::duration(std::max(0.0, milliseconds) / 1000.0));
}

QString PreviewSession::itemId() const {
    return item_ ? ItemIdText::toText(item_->id) : QString();
}

QString PreviewSession::kind() const {
    const std::string_view raw = rawValue(item_ ? item_->kind : MediaKind::photo);
    return QString::fromLatin1(raw.data(), qsizetype(raw.size()));
}

QString PreviewSession::thumbSource() const {
    if (!item_)
        return {};
    return item_->fileURL ? ThumbUrl::forFile(*item_->fileURL) : ThumbUrl::forAsset(item_->id);
}

QVariantList PreviewSession::facts() const {
    QVariantList rows;
    if (!item_)
        return rows;
    std::vector<Fact> all = factsOf(*item_);
    // A library asset's folder, below the library's (a folder's file has its row).
    const std::filesystem::path root = review_ ? review_->libraryRoot() : std::filesystem::path();
    if (!item_->fileURL) {
        const QString folder = ItemFile::folder(*item_, root);
        if (!folder.isEmpty())
            all.push_back({QStringLiteral("Where"), folder});
    }
    if (review_) {
        const QString reason = review_->keepReason(item_->id);
        if (!reason.isEmpty())
            all.push_back({tr("Best"), reason});
    }
    for (const Fact& fact : all)
        rows.append(QVariantMap{{QStringLiteral("label"), fact.label},
                                {QStringLiteral("value"), fact.value}});
    return rows;
}

QString PreviewSession::title() const {
    if (!item_)
        return {};
    const QString name =
        ItemFile::name(*item_, review_ ? review_->libraryRoot() : std::filesystem::path());
    return name.isEmpty() ? titleOf(*item_) : name;
}

QString PreviewSession::titleOf(const MediaItem& item) {
    if (item.fileURL) {
        const std::filesystem::path name = std::filesystem::path(*item.fileURL).filename();
        if (!name.empty())
            return pathText(name);
    }
    return item.kind == MediaKind::video ? QStringLiteral("Video") : QStringLiteral("Photo");
}

std::vector<PreviewSession::Fact> PreviewSession::factsOf(const MediaItem& item) {
    std::vector<Fact> rows;
    rows.push_back(
        {QStringLiteral("Size"), DisplayFormat::bytes(std::max<std::int64_t>(0, item.bytes))});
    if (item.pixels() >= 1)
        rows.push_back({QStringLiteral("Pixels"),
                        QStringLiteral("%1 \u00D7 %2").arg(item.pixelWidth).arg(item.pixelHeight)});
    if (item.date) {
        const auto ms = static_cast<qint64>(std::llround(secondsSince1970(*item.date) * 1000.0));
        rows.push_back(
            {QStringLiteral("Date"), DisplayFormat::dateTime(QDateTime::fromMSecsSinceEpoch(ms))});
    }
    if (item.kind == MediaKind::video)
        rows.push_back(
            {QStringLiteral("Length"), QString::fromStdString(Format::duration(item.duration))});
    if (item.sharpness >= 0 && std::isfinite(item.sharpness))
        // std::llround rounds halves away from zero: 12.5 shows 13.
        rows.push_back(
            {QStringLiteral("Sharpness"), QString::number(std::llround(item.sharpness))});
    if (item.favorite)
        rows.push_back({QStringLiteral("Favourite"), QStringLiteral("Yes")});
    if (item.fileURL)
        rows.push_back({QStringLiteral("Where"),
                        pathText(std::filesystem::path(*item.fileURL).parent_path())});
    return rows;
}

} // namespace quillaby
