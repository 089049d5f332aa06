// The application: the real services behind the shared models, and the window.
#include "app/AppModel.hpp"
#include "app/ContactsModel.hpp"
#include "app/FolderModel.hpp"
#include "app/QmlAccessPrompt.hpp"
#include "app/QmlAddressBookChooser.hpp"
#include "app/QmlConfirmPrompt.hpp"
#include "app/QmlFolderChooser.hpp"
#include "app/QtSettingsStore.hpp"
#include "app/QuillabyApp.hpp"
#include "app/Support.hpp"
#include "app/thumbnails/DesktopThumbnails.hpp"
#include "app/thumbnails/ThumbLoader.hpp"
#include "contacts/AddressBookAccess.hpp"
#include "contacts/AddressBookDiscovery.hpp"
#include "library/FolderLibrary.hpp"
#include "library/FolderWalk.hpp"
#include "library/ScanCache.hpp"
#include "library/TrashCan.hpp"

#include <cstdio>
#include <QGuiApplication>
#include <QQuickStyle>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Quillaby_AppPlugin)
Q_IMPORT_QML_PLUGIN(Quillaby_UiPlugin)

int main(int argc, char* argv[]) {
    using namespace quillaby;

    QGuiApplication application(argc, argv);
    // The settings file is ~/.config/Quillaby/Quillaby.conf.
    QGuiApplication::setOrganizationName(QStringLiteral("Quillaby"));
    QGuiApplication::setApplicationName(QStringLiteral("Quillaby"));
    QGuiApplication::setApplicationVersion(Support::version());
    QGuiApplication::setDesktopFileName(QStringLiteral("quillaby"));
    QQuickStyle::setStyle(QStringLiteral("Fusion"));

    // The prompts and choosers outlive everything that may ask them.
    QmlAccessPrompt accessPrompt;
    QmlConfirmPrompt confirmPrompt;
    QmlAddressBookChooser addressBookChooser;
    const auto folderChooser = std::make_shared<QmlFolderChooser>();
    QtSettingsStore settings;
    const std::shared_ptr<TrashCan> trash = newDesktopTrashCan();
    FolderLibrary library(settings, accessPrompt, confirmPrompt, *trash);
    AppModel model(std::make_unique<ScanCache>(ScanCache::defaultURL()), library, settings);
    // "Open Settings" on the photo banner asks for the library folder again.
    model.setReconsiderAccess([&library] { return library.reconsiderAccess(); });
    // What a contacts merge removes or replaces goes to the same Trash.
    const std::unique_ptr<AddressBookAccess> addressBook =
        newAddressBookAccess(settings, addressBookChooser, AddressBookDiscovery::currentPlaces(),
                             [trash](const std::string& path) { return trash->moveToTrash(path); });
    ContactsModel contacts(*addressBook);
    FolderModel folders(trash, folderChooser);
    // Assets are files below the library's root, so they share the desktop's thumbnails.
    ThumbLoader::Options thumbOptions;
    thumbOptions.library = &library;
    thumbOptions.assetFile =
        [&library](const std::string& id) -> std::optional<std::filesystem::path> {
        if (!FolderWalk::isValidRelative(id))
            return std::nullopt;
        return library.root() / id;
    };
    thumbOptions.desktopCache = DesktopThumbnails::defaultRoot();
    ThumbLoader thumbnails(thumbOptions);

    QuillabyApp window({.app = &model,
                        .contacts = &contacts,
                        .folders = &folders,
                        .accessPrompt = &accessPrompt,
                        .confirmPrompt = &confirmPrompt,
                        .addressBookChooser = &addressBookChooser,
                        .folderChooser = folderChooser.get(),
                        .thumbnails = &thumbnails});
    // A worker blocked on a question must not keep the program from ending,
    // and no question may outlive the models that asked it.
    QObject::connect(&application, &QCoreApplication::aboutToQuit, [&] {
        accessPrompt.close();
        confirmPrompt.close();
        addressBookChooser.close();
        folderChooser->close();
    });
    if (!window.load()) {
        std::fprintf(stderr, "Quillaby: the window could not be loaded: %s\n",
                     qPrintable(window.error()));
        return 1;
    }
    return QGuiApplication::exec();
}
