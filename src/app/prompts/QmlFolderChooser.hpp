// QmlFolderChooser: the window's side of FolderChooser. A request becomes
// `pending` with its prompt and message; the window's folder-chooser sheet
// shows them with the folders picked so far. The platform folder dialog
// picks one folder at a time, so the sheet gathers them: each pick goes
// through addFolder() (the request's `multiple` allows several, otherwise a
// pick replaces the last), accept() answers with the list, cancel() answers
// nullopt.
//
// A request made while another is open waits its turn; each gets its own
// answer. close() cancels the open request, the waiting ones and every later
// one (for shutdown, while the askers still exist); the destructor drops
// unanswered requests without calling them, as their askers may be gone.
// GUI thread only, like the interface.
#pragma once

#include "app/prompts/FolderChooser.hpp"

#include <deque>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <QUrl>

namespace quillaby {

class QmlFolderChooser : public QObject, public FolderChooser {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The application provides the folder chooser")
    Q_PROPERTY(bool pending READ pending NOTIFY changed)
    // The confirm button's text and the text above the folders.
    Q_PROPERTY(QString prompt READ prompt NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(bool multiple READ multiple NOTIFY changed)
    // The folders picked for the open request, in the order picked.
    Q_PROPERTY(QStringList folders READ folders NOTIFY foldersChanged)
    // Where the platform dialog starts: the last folder picked, else the
    // home folder (not the working folder the app happened to start in).
    Q_PROPERTY(QUrl lastFolderUrl READ lastFolderUrl NOTIFY foldersChanged)

public:
    explicit QmlFolderChooser(QObject* parent = nullptr);
    ~QmlFolderChooser() override;
    QmlFolderChooser(const QmlFolderChooser&) = delete;
    QmlFolderChooser& operator=(const QmlFolderChooser&) = delete;

    void chooseFolders(const Request& request, std::function<void(Answer)> done) override;

    bool pending() const { return !requests_.empty(); }
    QString prompt() const;
    QString message() const;
    bool multiple() const;
    QStringList folders() const;
    QUrl lastFolderUrl() const;

    // Adds the folder the platform dialog gave. False, with nothing changed,
    // when no request is open or the location is empty, not local or not an
    // existing folder; a folder picked already is not added twice.
    Q_INVOKABLE bool addFolder(const QUrl& folder);
    // Takes the picked folder at `index` off the list.
    Q_INVOKABLE void removeFolder(int index);
    // Answers the open request with the picked folders; does nothing while
    // none is picked.
    Q_INVOKABLE void accept();
    // Answers the open request as cancelled.
    Q_INVOKABLE void cancel();
    // Cancels the open request, the waiting ones and every later one.
    void close();

signals:
    void changed();
    void foldersChanged();

private:
    struct Pending {
        Request request;
        std::function<void(Answer)> done;
    };

    void answer(Answer a);

    std::deque<Pending> requests_; // the front one is shown
    std::vector<std::filesystem::path> picked_;
    bool closed_ = false;
};

} // namespace quillaby
