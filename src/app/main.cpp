// The application: the real services behind the shared models, and the window.
#include "app/AppModel.hpp"
#include "app/contacts/ContactsModel.hpp"
#include "app/DesktopColorScheme.hpp"
#include "app/folders/FolderModel.hpp"
#include "app/keptapart/KeptApartModel.hpp"
#include "app/prompts/QmlAccessPrompt.hpp"
#include "app/prompts/QmlAddressBookChooser.hpp"
#include "app/prompts/QmlConfirmPrompt.hpp"
#include "app/prompts/QmlFolderChooser.hpp"
#include "app/QtSettingsStore.hpp"
#include "app/QuillabyApp.hpp"
#include "app/Support.hpp"
#include "app/thumbnails/DesktopThumbnails.hpp"
#include "app/thumbnails/ThumbLoader.hpp"
#include "app/Translations.hpp"
#include "app/trash/TrashHistory.hpp"
#include "contacts/AddressBookAccess.hpp"
#include "contacts/stores/AddressBookDiscovery.hpp"
#include "library/FolderLibrary.hpp"
#include "library/index/FolderWalk.hpp"
#include "library/scan/ScanCache.hpp"
#include "library/trash/RecordingTrashCan.hpp"
#include "library/trash/TrashCan.hpp"

#include <cstdio>
#include <QCommandLineParser>
#include <QGuiApplication>
#include <QIcon>
#include <QQuickStyle>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Quillaby_AppPlugin)
Q_IMPORT_QML_PLUGIN(Quillaby_UiPlugin)

namespace {

void setIdentity() {
    // The settings file is ~/.config/Quillaby/Quillaby.ini.
    QCoreApplication::setOrganizationName(QStringLiteral("Quillaby"));
    QCoreApplication::setApplicationName(QStringLiteral("Quillaby"));
    QCoreApplication::setApplicationVersion(quillaby::Support::version());
}

// Parses the window's own options (Qt's, such as -platform, are taken by the
// application object first); --help and --version print and exit.
void parseOptions(const QCoreApplication& application) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Frees space and tidies your photos, contacts and folders, offline."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.process(application);
}

// --help and --version need no display, so they are answered before a GUI
// application (which would stop without one) exists.
bool onlyAsksForText(int argc, char* argv[]) {
    for (int i = 1; i < argc; ++i) {
        const QByteArray a(argv[i]);
        if (a == "-h" || a == "--help" || a == "-?" || a == "--help-all" || a == "-v" ||
            a == "--version")
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char* argv[]) {
    using namespace quillaby;

    if (onlyAsksForText(argc, argv)) {
        QCoreApplication textOnly(argc, argv);
        setIdentity();
        parseOptions(textOnly);
        return 0;
    }

    QGuiApplication application(argc, argv);
    setIdentity();
    Translations::install(application);
    // The launcher entry's name, so desktops match the window to its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("app.quillaby.quillaby"));
    QGuiApplication::setWindowIcon(
        QIcon::fromTheme(QStringLiteral("app.quillaby.quillaby"),
                         QIcon(QStringLiteral(":/icons/app.quillaby.quillaby.png"))));
    parseOptions(application);
    QQuickStyle::setStyle(QStringLiteral("Fusion"));
    // Light or dark as the desktop prefers; the window's Theme follows.
    DesktopColorScheme colorScheme;
    colorScheme.follow();

    // The prompts and choosers outlive everything that may ask them.
    QmlAccessPrompt accessPrompt;
    QmlConfirmPrompt confirmPrompt;
    QmlAddressBookChooser addressBookChooser;
    const auto folderChooser = std::make_shared<QmlFolderChooser>();
    QtSettingsStore settings;
    // Every move to the Trash is remembered for this session's Undo.
    const auto trash = std::make_shared<RecordingTrashCan>(newDesktopTrashCan());
    FolderLibrary library(settings, accessPrompt, confirmPrompt, *trash);
    AppModel model(std::make_unique<ScanCache>(ScanCache::defaultURL()), library, settings);
    // "Open Settings" on the photo banner asks for the library folder again.
    model.setReconsiderAccess([&library] { return library.reconsiderAccess(); });
    // Settings shows the folder and can withdraw the permission.
    model.setLibraryFolder({.root = [&library] { return library.root(); },
                            .answer = [&library] { return library.answer(); },
                            .stopUsing = [&library] { library.stopUsing(); }});
    // Groups the user said are not the same, remembered beside the scan cache.
    KeptApartModel keptApart(newKeptApartFile(defaultKeptApartFile()), model);
    // What a contacts merge removes or replaces goes to the same Trash.
    const std::unique_ptr<AddressBookAccess> addressBook =
        newAddressBookAccess(settings, addressBookChooser, AddressBookDiscovery::currentPlaces(),
                             [trash](const std::string& path) { return trash->moveToTrash(path); });
    ContactsModel contacts(*addressBook);
    FolderModel folders(trash, folderChooser);
    folders.rememberIn(settings);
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
    TrashHistory trashHistory(*trash, &model, &folders);

    QuillabyApp window({.app = &model,
                        .contacts = &contacts,
                        .folders = &folders,
                        .accessPrompt = &accessPrompt,
                        .confirmPrompt = &confirmPrompt,
                        .addressBookChooser = &addressBookChooser,
                        .folderChooser = folderChooser.get(),
                        .thumbnails = &thumbnails,
                        .trashHistory = &trashHistory});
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
