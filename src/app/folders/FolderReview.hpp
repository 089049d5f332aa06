// FolderReview: one of the folder search's two results (exact duplicates or
// similar images) as the review screen shows it. It keeps its ReviewModel in
// step with the FolderModel: a new or shrunken result and an outside change
// of the selection are shown at once, and every mark made on the screen is
// written back to the model's selection of that result. trash() hands the
// screen's identifiers to the model.
//
// A GUI-thread object; the folder model may be destroyed before it.
#pragma once

#include "app/folders/FolderModel.hpp"
#include "app/review/ReviewModel.hpp"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <vector>

namespace quillaby {

class FolderReview : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(quillaby::FolderModel* folderModel READ folderModel WRITE setFolderModel NOTIFY
                   sourceChanged)
    // false: the exact duplicates; true: the similar images.
    Q_PROPERTY(bool similar READ similar WRITE setSimilar NOTIFY sourceChanged)
    Q_PROPERTY(quillaby::ReviewModel* review READ review CONSTANT)

public:
    explicit FolderReview(QObject* parent = nullptr);

    FolderModel* folderModel() const { return folders_; }
    void setFolderModel(FolderModel* model);
    bool similar() const { return similar_; }
    void setSimilar(bool similar);
    ReviewModel* review() const { return review_; }

    // Moves the files to the Trash through the folder model (identifiers in
    // ItemIdText's spelling); returns how many are gone. The model updates
    // its results, selections and message.
    Q_INVOKABLE int trash(const QStringList& ids);

signals:
    void sourceChanged();

private:
    void connectModel();
    void showResult();
    void showSelection();
    void writeBack();

    QPointer<FolderModel> folders_;
    bool similar_ = false;
    ReviewModel* review_;
    std::vector<QMetaObject::Connection> connections_;
};

} // namespace quillaby
