#include "app/trash/TrashHistory.hpp"

#include "app/AppModel.hpp"
#include "app/folders/FolderModel.hpp"
#include "app/review/ItemIdText.hpp"

#include <algorithm>
#include <QLocale>
#include <set>

namespace quillaby {

namespace {

QString itemsText(qsizetype n) {
    return TrashHistory::tr("%n item(s) moved to the Trash", nullptr, int(n));
}

} // namespace

TrashHistory::TrashHistory(RecordingTrashCan& trash, AppModel* app, FolderModel* folders,
                           QObject* parent)
    : QAbstractListModel(parent), trash_(trash), app_(app), folders_(folders) {
    if (app_)
        connect(app_, &AppModel::removedByDeletion, this,
                [this](const QStringList& ids) { add(Kind::photos, ids); });
    if (folders_)
        connect(folders_, &FolderModel::filesTrashed, this,
                [this](const QStringList& ids) { add(Kind::files, ids); });
}

void TrashHistory::add(Kind kind, const QStringList& ids) {
    std::vector<std::filesystem::path> paths = trash_.take();
    if (ids.isEmpty() || paths.empty())
        return;
    Batch batch;
    batch.kind = kind;
    for (const auto& id : ItemIdText::fromTexts(ids))
        batch.ids.push_back(id);
    batch.paths = std::move(paths);
    batch.when = QDateTime::currentDateTime();
    const int row = int(batches_.size());
    beginInsertRows({}, row, row);
    batches_.push_back(std::move(batch));
    endInsertRows();
    setMessage({});
    emit recorded();
    emit changed();
}

QString TrashHistory::lastText() const {
    return batches_.empty() ? QString() : itemsText(qsizetype(batches_.back().ids.size()));
}

bool TrashHistory::lastUndoable() const {
    return !batches_.empty() && !batches_.back().undone && batches_.back().inTrash;
}

void TrashHistory::undoLast() {
    if (!batches_.empty())
        undo(int(batches_.size()) - 1);
}

void TrashHistory::undo(int row) {
    if (row < 0 || row >= int(batches_.size()) || batches_[std::size_t(row)].undone)
        return;
    Batch& batch = batches_[std::size_t(row)];
    std::vector<std::filesystem::path> back;
    std::vector<std::filesystem::path> left; // refused: a second Undo may try them again
    QStringList refused;
    int missing = 0;
    for (const auto& path : batch.paths) {
        const Status status = trash_.restore(path);
        if (status.ok()) {
            back.push_back(path);
        } else if (status.code() == Status::Code::notFound) {
            ++missing;
        } else {
            refused << QString::fromStdString(status.message());
            left.push_back(path);
        }
    }
    batch.paths = std::move(left);
    // An item is back when its own file is: a photo's identifier is its
    // path below the library folder, a file's identifier its path.
    std::set<std::string> restored;
    for (const auto& id : batch.ids) {
        for (const auto& path : back) {
            const std::string p = path.string();
            if (p == id ||
                (p.size() > id.size() && p.ends_with(id) && p[p.size() - id.size() - 1] == '/')) {
                restored.insert(id);
                break;
            }
        }
    }
    batch.undone = !back.empty() && batch.paths.empty();
    batch.inTrash = !batch.paths.empty();
    if (batch.kind == Kind::photos && app_)
        app_->restoreDeleted(restored);
    else if (batch.kind == Kind::files && folders_)
        folders_->restoreTrashed(restored);

    QString text = tr("%n item(s) put back.", nullptr, int(restored.size()));
    if (missing > 0)
        text +=
            QLatin1Char(' ') +
            tr("%n file(s) no longer in the Trash (it may have been emptied).", nullptr, missing);
    if (!refused.isEmpty())
        text += QLatin1Char(' ') + refused.join(QLatin1Char(' '));
    setMessage(text);
    emit dataChanged(index(row), index(row));
    emit changed();
}

void TrashHistory::refresh() {
    for (std::size_t i = 0; i < batches_.size(); ++i) {
        Batch& b = batches_[i];
        const bool held =
            !b.undone && std::any_of(b.paths.begin(), b.paths.end(),
                                     [this](const auto& p) { return trash_.holds(p); });
        if (held != b.inTrash) {
            b.inTrash = held;
            emit dataChanged(index(int(i)), index(int(i)));
        }
    }
    emit changed();
}

void TrashHistory::setMessage(const QString& text) {
    message_ = text;
}

int TrashHistory::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(batches_.size());
}

QVariant TrashHistory::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Batch& b = batches_[std::size_t(index.row())];
    switch (role) {
    case TextRole: {
        const int n = int(b.ids.size());
        const QString what = b.kind == Kind::photos ? tr("%n photo(s) or video(s)", nullptr, n)
                                                    : tr("%n file(s)", nullptr, n);
        return what + QStringLiteral(" · ") +
               QLocale().toString(b.when.time(), QLocale::ShortFormat);
    }
    case StateRole:
        return b.undone    ? tr("Put back")
               : b.inTrash ? tr("In the Trash")
                           : tr("No longer in the Trash");
    case UndoableRole:
        return !b.undone && b.inTrash;
    }
    return {};
}

QHash<int, QByteArray> TrashHistory::roleNames() const {
    return {{TextRole, "text"}, {StateRole, "status"}, {UndoableRole, "undoable"}};
}

} // namespace quillaby
