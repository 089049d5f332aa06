// TrashHistory: this session's deletions, each of which can be undone from
// the window. Every deletion of photos (AppModel) or folder files
// (FolderModel) becomes one row holding the paths the Trash received; the
// last one is what the in-window notification offers to undo. Undo puts the
// files back from the desktop's Trash (never over a file that took their
// place) and hands the items that came back to their model, which shows them
// again without a new scan.
//
// A GUI-thread object; the trash and the models must outlive it.
#pragma once

#include "library/trash/RecordingTrashCan.hpp"

#include <filesystem>
#include <QAbstractListModel>
#include <QDateTime>
#include <QtQml/qqmlregistration.h>
#include <string>
#include <vector>

namespace quillaby {

class AppModel;
class FolderModel;

class TrashHistory : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("TrashHistory is made by the application and passed in")

    // Counts the deletions so far: the notification shows when it changes.
    Q_PROPERTY(int serial READ serial NOTIFY recorded)
    // "3 items moved to the Trash"
    Q_PROPERTY(QString lastText READ lastText NOTIFY recorded)
    // Whether the last deletion can still be undone.
    Q_PROPERTY(bool lastUndoable READ lastUndoable NOTIFY changed)
    // What the last undo did, or "".
    Q_PROPERTY(QString message READ message NOTIFY changed)

public:
    enum Role {
        TextRole = Qt::UserRole + 1, // "3 photos · 10:42"
        StateRole,                   // "In the Trash", "Put back", "No longer in the Trash"
        UndoableRole,                // Undo can still bring something back
    };

    TrashHistory(RecordingTrashCan& trash, AppModel* app, FolderModel* folders,
                 QObject* parent = nullptr);

    int serial() const { return int(batches_.size()); }
    QString lastText() const;
    bool lastUndoable() const;
    QString message() const { return message_; }

    // Puts the row's files back; undoLast does it for the last deletion.
    Q_INVOKABLE void undo(int row);
    Q_INVOKABLE void undoLast();
    // Reads again which rows the Trash still holds (something else may have emptied it).
    Q_INVOKABLE void refresh();

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void recorded();
    void changed();

private:
    enum class Kind { photos, files };
    struct Batch {
        Kind kind = Kind::photos;
        std::vector<std::string> ids;
        std::vector<std::filesystem::path> paths;
        QDateTime when;
        bool undone = false;
        bool inTrash = true; // at least one path still in the Trash
    };
    void add(Kind kind, const QStringList& ids);
    void setMessage(const QString& text);

    RecordingTrashCan& trash_;
    AppModel* app_;
    FolderModel* folders_;
    std::vector<Batch> batches_;
    QString message_;
};

} // namespace quillaby
