#include "app/prompts/QmlAccessPrompt.hpp"

namespace quillaby {

QmlAccessPrompt::QmlAccessPrompt(QObject* parent) : QObject(parent) {}

QmlAccessPrompt::~QmlAccessPrompt() {
    close();
}

AccessPrompt::Answer QmlAccessPrompt::askForAccess(const std::filesystem::path& suggestedRoot) {
    const QString folder = QString::fromStdString(suggestedRoot.string());
    return question_.ask(
        this,
        [this, folder] {
            folder_ = folder;
            pending_ = true;
            emit changed();
        },
        Answer{false, {}, true});
}

void QmlAccessPrompt::chooseFolder(const QUrl& folder) {
    if (!pending_ || !folder.isLocalFile() || folder.toLocalFile().isEmpty())
        return;
    folder_ = folder.toLocalFile();
    emit changed();
}

void QmlAccessPrompt::allow() {
    finish(true);
}

void QmlAccessPrompt::deny() {
    finish(false);
}

void QmlAccessPrompt::cancel() {
    if (!pending_)
        return;
    pending_ = false;
    emit changed();
    question_.answer(Answer{false, {}, true});
}

void QmlAccessPrompt::finish(bool allowed) {
    if (!pending_)
        return;
    pending_ = false;
    Answer answer;
    answer.allowed = allowed;
    if (allowed)
        answer.root = std::filesystem::path(folder_.toStdString());
    emit changed();
    question_.answer(answer);
}

void QmlAccessPrompt::close() {
    question_.close();
    if (pending_) {
        pending_ = false;
        emit changed();
    }
}

} // namespace quillaby
