#include "app/prompts/QmlConfirmPrompt.hpp"

namespace quillaby {

QmlConfirmPrompt::QmlConfirmPrompt(QObject* parent) : QObject(parent) {}

QmlConfirmPrompt::~QmlConfirmPrompt() {
    close();
}

bool QmlConfirmPrompt::confirmMoveToTrash(std::size_t count) {
    const QString text = QString::fromStdString(question(count));
    return question_.ask(
        this,
        [this, text, count] {
            text_ = text;
            count_ = int(count);
            pending_ = true;
            emit changed();
        },
        false);
}

void QmlConfirmPrompt::confirm() {
    finish(true);
}

void QmlConfirmPrompt::cancel() {
    finish(false);
}

void QmlConfirmPrompt::finish(bool confirmed) {
    if (!pending_)
        return;
    pending_ = false;
    emit changed();
    question_.answer(confirmed);
}

void QmlConfirmPrompt::close() {
    question_.close();
    if (pending_) {
        pending_ = false;
        emit changed();
    }
}

} // namespace quillaby
