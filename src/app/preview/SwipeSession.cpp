#include "app/preview/SwipeSession.hpp"

#include "app/AppModel.hpp"
#include "app/DisplayFormat.hpp"
#include "app/thumbnails/ThumbUrl.hpp"

#include <algorithm>

namespace quillaby {

namespace {

// " · ", the separator of the info line.
const QString kDot = QStringLiteral(" \u00B7 ");

} // namespace

SwipeSession::SwipeSession(QObject* parent) : QObject(parent) {}

void SwipeSession::setModel(AppModel* model) {
    if (model_ == model)
        return;
    if (model_)
        disconnect(model_, nullptr, this, nullptr);
    model_ = model;
    if (model_) {
        connect(model_, &AppModel::resultsChanged, this, [this] { reload(); });
        connect(model_, &AppModel::selectionsChanged, this, &SwipeSession::changed);
    }
    emit inputChanged();
    restart();
}

void SwipeSession::setCategory(const QString& category) {
    if (category_ == category)
        return;
    category_ = category;
    emit inputChanged();
    restart();
}

std::optional<Category> SwipeSession::parsedCategory() const {
    return categoryFromRaw(category_.toStdString());
}

void SwipeSession::reload() {
    const auto c = parsedCategory();
    items_ = model_ && c ? model_->result(*c).allItems() : std::vector<MediaItem>{};
    index_ = std::min(index_, count());
    emit changed();
}

void SwipeSession::restart() {
    index_ = 0;
    history_.clear();
    hint_.clear();
    reload();
}

bool SwipeSession::isMarked(const std::string& id) const {
    const auto c = parsedCategory();
    return model_ && c && model_->selection(*c).isMarked(id);
}

void SwipeSession::setMarked(const std::string& id, bool marked) {
    const auto c = parsedCategory();
    if (!model_ || !c)
        return;
    model_->setMarked(*c, id, marked);
}

bool SwipeSession::decide(bool toDelete) {
    const auto c = parsedCategory();
    if (finished() || !model_ || !c)
        return false;
    const std::string id = items_[std::size_t(index_)].id;
    const bool wasMarked = isMarked(id);
    history_.push_back({index_, wasMarked});
    bool refused = false;
    if (toDelete) {
        refused = !model_->mark(*c, id);
    } else {
        setMarked(id, false);
    }
    hint_ = refused ? lastKeptHint() : QString();
    ++index_;
    emit changed();
    return !refused;
}

void SwipeSession::undo() {
    if (history_.empty())
        return;
    const Decision last = history_.back();
    history_.pop_back();
    if (last.index >= count()) {
        emit changed();
        return;
    }
    setMarked(items_[std::size_t(last.index)].id, last.wasMarked);
    index_ = last.index;
    hint_.clear();
    emit changed();
}

QString SwipeSession::counterText() const {
    if (finished())
        return tr("All reviewed");
    return tr("%1 of %2").arg(index_ + 1).arg(count());
}

QString SwipeSession::thumbSource() const {
    if (finished())
        return {};
    const MediaItem& item = items_[std::size_t(index_)];
    return item.fileURL ? ThumbUrl::forFile(*item.fileURL) : ThumbUrl::forAsset(item.id);
}

QString SwipeSession::kind() const {
    if (finished())
        return QStringLiteral("photo");
    return QString::fromLatin1(rawValue(items_[std::size_t(index_)].kind).data(),
                               qsizetype(rawValue(items_[std::size_t(index_)].kind).size()));
}

QString SwipeSession::infoLine() const {
    if (finished())
        return {};
    const MediaItem& item = items_[std::size_t(index_)];
    QString line = DisplayFormat::bytes(std::max<std::int64_t>(0, item.bytes));
    if (item.date) {
        const auto ms = static_cast<qint64>(secondsSince1970(*item.date) * 1000.0);
        line += kDot + DisplayFormat::dateTime(QDateTime::fromMSecsSinceEpoch(ms));
    }
    if (isMarked(item.id))
        line += kDot + tr("marked to delete");
    return line;
}

QString SwipeSession::endText() const {
    const auto c = parsedCategory();
    if (!model_ || !c)
        return tr("%n marked to delete (%1).", nullptr, 0).arg(DisplayFormat::bytes(0));
    // Counts the model keeps: no pass over the result per decision.
    return tr("%n marked to delete (%1).", nullptr, model_->markedCount(*c))
        .arg(DisplayFormat::bytes(std::max<qint64>(0, model_->markedBytes(*c))));
}

} // namespace quillaby
