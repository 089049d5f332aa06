// ReviewGroupModel: one row per group of a ReviewModel's grouped result, with
// its title ("Group 1 · 3 copies"). Starts over when the review's result is
// replaced; marks do not touch it. A GUI-thread object owned by its review.
#pragma once

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

namespace quillaby {

class ReviewModel;

class ReviewGroupModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by ReviewModel")

public:
    enum Role {
        GroupIdRole = Qt::UserRole + 1, // the group's identifier, in ItemIdText's spelling
        NumberRole,                     // 1 for the first group
        TitleRole,                      // "Group 1 · 3 copies" (duplicates) or "… items"
        SizeRole,                       // the number of items in the group
    };

    explicit ReviewGroupModel(ReviewModel& review);

    // Copies, or items for every category but duplicates.
    static QString title(int number, int size, bool copies);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    ReviewModel& review_;
    int rows_ = 0;
};

} // namespace quillaby
