// QmlAccessPrompt: the window's side of AccessPrompt. A worker thread asks;
// the question appears on the GUI thread as `pending` with the folder, the
// window's access dialog shows it and answers through allow(), deny() or
// chooseFolder(); the worker then returns the answer. Lives on the GUI thread
// and must outlive every service that asks it; close() before tearing down.
#pragma once

#include "app/prompts/BlockingQuestion.hpp"
#include "library/prompts/AccessPrompt.hpp"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <QUrl>

namespace quillaby {

class QmlAccessPrompt : public QObject, public AccessPrompt {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The application provides the prompt")
    Q_PROPERTY(bool pending READ pending NOTIFY changed)
    // The folder the question is about: the suggested one or another chosen.
    Q_PROPERTY(QString folder READ folder NOTIFY changed)
    Q_PROPERTY(QUrl folderUrl READ folderUrl NOTIFY changed)

public:
    explicit QmlAccessPrompt(QObject* parent = nullptr);
    ~QmlAccessPrompt() override;

    Answer askForAccess(const std::filesystem::path& suggestedRoot) override;

    bool pending() const { return pending_; }
    QString folder() const { return folder_; }
    QUrl folderUrl() const { return QUrl::fromLocalFile(folder_); }

    // Replaces the folder offered ("Choose another folder…"); an empty or
    // non-local location changes nothing.
    Q_INVOKABLE void chooseFolder(const QUrl& folder);
    Q_INVOKABLE void allow();
    Q_INVOKABLE void deny();
    // Answers nothing: what was allowed or refused before stays.
    Q_INVOKABLE void cancel();
    // Withdraws the open question and every later one (not a refusal:
    // nothing is remembered).
    void close();

signals:
    void changed();

private:
    void finish(bool allowed);

    BlockingQuestion<Answer> question_;
    bool pending_ = false;
    QString folder_;
};

} // namespace quillaby
