// QuillabyApp: the application entry's window. Given the shared models and
// the window's prompts and choosers, it loads the QML window with them as its
// required properties and refreshes both authorisations each time the
// application becomes active. A GUI-thread object; the models, prompts and
// choosers must outlive it. The application and the UI tests use it alike, with real or in-memory
// services behind the models.
#pragma once

#include <QObject>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QString>

namespace quillaby {

class AppModel;
class ContactsModel;
class FolderModel;
class QmlAccessPrompt;
class QmlAddressBookChooser;
class QmlConfirmPrompt;
class QmlFolderChooser;
class ThumbLoader;
class TrashHistory;

class QuillabyApp : public QObject {
    Q_OBJECT

public:
    struct Models {
        AppModel* app = nullptr;
        ContactsModel* contacts = nullptr; // may be null: its screen then has no model
        FolderModel* folders = nullptr;    // may be null
        // Where the dialogs of the services ask; all four are needed.
        QmlAccessPrompt* accessPrompt = nullptr;
        QmlConfirmPrompt* confirmPrompt = nullptr;
        QmlAddressBookChooser* addressBookChooser = nullptr;
        QmlFolderChooser* folderChooser = nullptr;
        // Served to the window as the "thumb" image provider; may be null
        // (then no thumbnail shows). Must outlive the window.
        ThumbLoader* thumbnails = nullptr;
        // This session's deletions, for Undo; may be null (no Undo offered).
        TrashHistory* trashHistory = nullptr;
    };

    explicit QuillabyApp(Models models, QObject* parent = nullptr);
    // Destroys the window before its engine.
    ~QuillabyApp() override;
    QuillabyApp(const QuillabyApp&) = delete;
    QuillabyApp& operator=(const QuillabyApp&) = delete;

    // Loads the window (shown at once). False, with the reason in error(),
    // when a prompt or chooser is missing or the QML cannot be loaded.
    bool load();
    QQuickWindow* window() const { return window_; }
    QQmlApplicationEngine& engine() { return engine_; }
    QString error() const { return error_; }

    // What the window does when the application becomes active: re-reads
    // the photo and address-book authorisations without prompting.
    void activated();

signals:
    // The window asked to quit (Ctrl+Q, Qt.quit()); the application ends
    // its event loop on it.
    void quitRequested();

private:
    Models models_;
    QQmlApplicationEngine engine_;
    QObject* root_ = nullptr;
    QQuickWindow* window_ = nullptr;
    QString error_;
};

} // namespace quillaby
