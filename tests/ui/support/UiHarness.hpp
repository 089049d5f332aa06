// UiHarness: the application's window, loaded by QuillabyApp exactly as the
// application does, over an in-memory library, an in-memory settings store, a
// scan cache in a temporary folder, an in-memory address book (not yet
// allowed, unless a test gives another access) and a folder model over an
// in-memory Trash that asks through the window's folder chooser. Finds items
// by objectName, clicks them like a user and saves screenshots.
#pragma once

#include "app/AppModel.hpp"
#include "app/contacts/ContactsModel.hpp"
#include "app/folders/FolderModel.hpp"
#include "app/prompts/QmlAccessPrompt.hpp"
#include "app/prompts/QmlAddressBookChooser.hpp"
#include "app/prompts/QmlConfirmPrompt.hpp"
#include "app/prompts/QmlFolderChooser.hpp"
#include "app/QuillabyApp.hpp"
#include "app/thumbnails/ThumbLoader.hpp"
#include "contacts/AddressBookAccess.hpp"
#include "library/InMemoryLibrary.hpp"
#include "library/trash/InMemoryTrashCan.hpp"

#include <memory>
#include <QQuickItem>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace quillaby::test {

class UiHarness {
public:
    explicit UiHarness(std::vector<InMemoryLibrary::Asset> assets = {},
                       LibraryAuthorization status = LibraryAuthorization::authorized);
    ~UiHarness();

    // Replaces the address-book access the contacts model will use; call
    // before start(). The real one may ask addressBookChooser().
    void setAddressBookAccess(std::unique_ptr<AddressBookAccess> access);

    // Puts the photo model over another library (a real folder library in an
    // end-to-end test) instead of the in-memory one; call before start().
    // The library must outlive the harness.
    void useLibrary(PhotoLibrary& library) { photoLibrary_ = &library; }
    // Puts the folder model over another Trash (the desktop's, in an
    // end-to-end test) instead of the in-memory one; call before start().
    void useFolderTrash(std::shared_ptr<TrashCan> trash) { folderTrash_ = std::move(trash); }

    // Makes the models (the photo model reading the cache) and shows the
    // window; false with a warning when the QML does not load.
    bool start();

    InMemoryLibrary& library() { return library_; }
    SettingsStore& settings() { return *settings_; }
    AppModel& model() { return *model_; }
    QmlAccessPrompt& accessPrompt() { return accessPrompt_; }
    QmlConfirmPrompt& confirmPrompt() { return confirmPrompt_; }
    QmlAddressBookChooser& addressBookChooser() { return addressBookChooser_; }
    QmlFolderChooser& folderChooser() { return *folderChooser_; }
    AddressBookAccess& addressBook() { return *addressBook_; }
    ContactStore::Memory& contactsMemory() { return *contactsMemory_; }
    ContactsModel& contacts() { return *contacts_; }
    FolderModel& folders() { return *folders_; }
    InMemoryTrashCan& trash() { return *trash_; }
    QuillabyApp& app() { return *app_; }
    // The window's thumbnails, made from the in-memory library (no desktop cache).
    ThumbLoader& thumbnails() { return *thumbnails_; }
    QQuickWindow* window() const { return app_ ? app_->window() : nullptr; }
    QString cachePath() const { return dir_.filePath(QStringLiteral("scan-cache.json")); }

    // The first visible object with this objectName (items, popups, the
    // navigation); null when there is none.
    QObject* find(const QString& objectName) const;
    QQuickItem* item(const QString& objectName) const;
    // Whether a visible item with this name is on screen.
    bool shows(const QString& objectName) const { return item(objectName) != nullptr; }
    // The text property of the named item; empty when absent.
    QString text(const QString& objectName) const;
    // Every visible text on screen, joined by line breaks: what a user reads.
    QString screenText() const;
    // The visible texts inside the named item in reading order (top to
    // bottom, then left to right), leaving out icon glyphs.
    QStringList textsIn(const QString& objectName) const;
    // Waits until the named open dialog has laid out its buttons, so that a
    // click lands on them; false when there is no such dialog or it times out.
    bool waitForDialogButtons(const QString& dialogName) const;
    // Clicks the centre of the named visible item; false when it is absent.
    bool click(const QString& objectName);
    // The window's title.
    QString title() const;
    // Saves the window's picture as <name>.png in QUILLABY_SCREENSHOT_DIR
    // (or the working folder); returns the path, empty on failure.
    QString screenshot(const QString& name) const;

private:
    QTemporaryDir dir_;
    InMemoryLibrary library_;
    PhotoLibrary* photoLibrary_ = &library_;
    std::unique_ptr<SettingsStore> settings_;
    QmlAccessPrompt accessPrompt_;
    QmlConfirmPrompt confirmPrompt_;
    QmlAddressBookChooser addressBookChooser_;
    std::shared_ptr<QmlFolderChooser> folderChooser_;
    std::shared_ptr<InMemoryTrashCan> trash_;
    std::shared_ptr<TrashCan> folderTrash_;
    std::shared_ptr<ContactStore::Memory> contactsMemory_;
    std::unique_ptr<AddressBookAccess> addressBook_;
    std::unique_ptr<AppModel> model_;
    std::unique_ptr<ContactsModel> contacts_;
    std::unique_ptr<FolderModel> folders_;
    std::unique_ptr<ThumbLoader> thumbnails_;
    std::unique_ptr<QuillabyApp> app_;
};

} // namespace quillaby::test
