#include "app/folders/FolderReview.hpp"

#include "app/review/ItemIdText.hpp"
#include "core/Category.hpp"

namespace quillaby {

FolderReview::FolderReview(QObject* parent) : QObject(parent), review_(new ReviewModel(this)) {
    connect(review_, &ReviewModel::selectionEdited, this, &FolderReview::writeBack);
}

void FolderReview::setFolderModel(FolderModel* model) {
    if (model == folders_)
        return;
    folders_ = model;
    connectModel();
    showResult();
    emit sourceChanged();
}

void FolderReview::setSimilar(bool similar) {
    if (similar == similar_)
        return;
    similar_ = similar;
    review_->setCurrent(-1);
    connectModel();
    showResult();
    emit sourceChanged();
}

void FolderReview::connectModel() {
    for (const auto& c : connections_)
        disconnect(c);
    connections_.clear();
    if (!folders_)
        return;
    connections_.push_back(
        connect(folders_, similar_ ? &FolderModel::similarChanged : &FolderModel::duplicatesChanged,
                this, &FolderReview::showResult));
    connections_.push_back(connect(
        folders_, similar_ ? &FolderModel::simSelectionChanged : &FolderModel::dupSelectionChanged,
        this, &FolderReview::showSelection));
}

void FolderReview::showResult() {
    const Category category = similar_ ? Category::similar : Category::duplicates;
    if (!folders_) {
        review_->setContent(CategoryResult::empty(category), {});
        return;
    }
    const auto& result = similar_ ? folders_->similar() : folders_->duplicates();
    review_->setContent(result ? *result : CategoryResult::empty(category),
                        similar_ ? folders_->simSelection() : folders_->dupSelection());
}

void FolderReview::showSelection() {
    if (folders_)
        review_->setSelection(similar_ ? folders_->simSelection() : folders_->dupSelection());
}

void FolderReview::writeBack() {
    if (!folders_)
        return;
    if (similar_)
        folders_->setSimSelection(review_->selection());
    else
        folders_->setDupSelection(review_->selection());
}

int FolderReview::trash(const QStringList& ids) {
    if (!folders_)
        return 0;
    return static_cast<int>(folders_->trash(ItemIdText::fromTexts(ids)).size());
}

} // namespace quillaby
