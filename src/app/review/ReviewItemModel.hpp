// ReviewItemModel: the tiles of one group of a ReviewModel, or of its flat
// result (group -1). It reads the review's copy of the result on demand and
// repaints only the rows whose mark or keyboard position changed. When the
// review's result is replaced the model starts over; a group that no longer
// exists has no rows. A GUI-thread object.
#pragma once

#include "app/review/ReviewModel.hpp"

#include <QAbstractListModel>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace quillaby {

class ReviewItemModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(quillaby::ReviewModel* review READ review WRITE setReview NOTIFY reviewChanged)
    // The group shown; -1 shows the flat result's items.
    Q_PROPERTY(int group READ group WRITE setGroup NOTIFY groupChanged)

public:
    enum Role {
        ItemIdRole = Qt::UserRole + 1, // the identifier, in ItemIdText's spelling
        PositionRole,                  // index in every group's items in order
        KindRole,                      // "photo", "video" or "file"
        BytesRole,                     // size on disk (never negative)
        SizeTextRole,                  // the size as text ("2.5 MB")
        DateRole,                      // creation date; invalid when unknown
        DurationRole,                  // seconds; 0 for photos
        DurationTextRole,              // "1:15" for videos, else ""
        FavoriteRole,                  // a favourite
        LiveRole,                      // a Live Photo
        FileNameRole,                  // the file's name; "" when the item has no file
        FolderRole,                    // the folder holding it (below the library's for assets)
        MarkedRole,                    // marked for deletion
        BestRole,                      // one the group suggests keeping
        BestReasonRole,                // why the group suggests it ("the oldest copy"); else ""
        ShowKeepRole,                  // shown inside a group
        CurrentRole,                   // the keyboard position
        ThumbSourceRole,               // the picture's image:// address
        NamesNoteRole,                 // "2 names" for a file with hard links; else ""
        NamesDetailRole,               // its other names, and whether moving it frees space
    };

    explicit ReviewItemModel(QObject* parent = nullptr);
    ReviewItemModel(ReviewModel* review, int group, QObject* parent = nullptr);

    ReviewModel* review() const { return review_; }
    void setReview(ReviewModel* review);
    int group() const { return group_; }
    void setGroup(int group);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void reviewChanged();
    void groupChanged();

private:
    void marksChanged(int group, int first, int last);
    void currentMoved(int from, int to);

    QPointer<ReviewModel> review_;
    int group_ = -1;
    int rows_ = 0;
    std::vector<QMetaObject::Connection> connections_;
};

} // namespace quillaby
