// QmlConfirmPrompt: the window's side of ConfirmPrompt ("Move N items to the
// Trash?"). A worker thread asks; the question appears on the GUI thread as
// `pending` with its text, the window's dialog answers through confirm() or
// cancel(); the worker then returns. Lives on the GUI thread and must outlive
// every service that asks it; close() before tearing down.
#pragma once

#include "app/prompts/BlockingQuestion.hpp"
#include "library/prompts/ConfirmPrompt.hpp"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace quillaby {

class QmlConfirmPrompt : public QObject, public ConfirmPrompt {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The application provides the prompt")
    Q_PROPERTY(bool pending READ pending NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(int count READ count NOTIFY changed)

public:
    explicit QmlConfirmPrompt(QObject* parent = nullptr);
    ~QmlConfirmPrompt() override;

    bool confirmMoveToTrash(std::size_t count) override;

    bool pending() const { return pending_; }
    QString text() const { return text_; }
    int count() const { return count_; }

    Q_INVOKABLE void confirm();
    Q_INVOKABLE void cancel();
    // Declines the open question and every later one.
    void close();

signals:
    void changed();

private:
    void finish(bool confirmed);

    BlockingQuestion<bool> question_;
    bool pending_ = false;
    QString text_;
    int count_ = 0;
};

} // namespace quillaby
