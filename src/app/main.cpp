// The application: the real services behind the shared models, and the window.
#include "app/ApplicationService.hpp"
#include "app/AppModel.hpp"
#include "app/contacts/ContactsModel.hpp"
#include "app/DesktopColorScheme.hpp"
#include "app/folders/FolderModel.hpp"
#include "app/folders/FolderOpener.hpp"
#include "app/keptapart/KeptApartModel.hpp"
#include "app/LaunchOptions.hpp"
#include "app/Navigation.hpp"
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
#include <QDBusConnection>
#include <QGuiApplication>
#include <QIcon>
#include <QQuickStyle>
#include <QtQml/qqmlextensionplugin.h>
#include <QWindow>

Q_IMPORT_QML_PLUGIN(Quillaby_AppPlugin)
Q_IMPORT_QML_PLUGIN(Quillaby_UiPlugin)

namespace {

void setIdentity() {
    // The settings file is ~/.config/Quillaby/Quillaby.ini.
    QCoreApplication::setOrganizationName(QStringLiteral("Quillaby"));
    QCoreApplication::setApplicationName(QStringLiteral("Quillaby"));
    QCoreApplication::setApplicationVersion(quillaby::Support::version());
}

// The command line as Qt reads it.
QStringList argumentsOf(int argc, char* argv[]) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

// Brings the window forward; the token lets a Wayland compositor give it focus.
void raise(QWindow* window, const QString& activationToken) {
    if (!window)
        return;
    if (!activationToken.isEmpty())
        qputenv("XDG_ACTIVATION_TOKEN", activationToken.toUtf8());
    if (window->windowStates() & Qt::WindowMinimized)
        window->showNormal();
    else
        window->show();
    window->raise();
    window->requestActivate();
}

// Shows the folder search's screen.
void showFolders(QWindow* window) {
    if (auto* navigation = window ? qobject_cast<quillaby::Navigation*>(
                                        window->property("navigation").value<QObject*>())
                                  : nullptr)
        navigation->select(QStringLiteral("folders"));
}

} // namespace

int main(int argc, char* argv[]) {
    using namespace quillaby;

    // Answered before a display is needed: without one, the GUI application
    // would stop the program before it could say what is wrong.
    setIdentity();
    LaunchOptions options;
    options.parse(argumentsOf(argc, argv));
    if (options.ask() != LaunchOptions::Ask::window) {
        QCoreApplication textOnly(argc, argv);
        if (options.ask() == LaunchOptions::Ask::help)
            options.showHelp();
        if (options.ask() == LaunchOptions::Ask::version)
            options.showVersion();
        std::fprintf(stderr, "quillaby: %s\nTry 'quillaby --help' for more information.\n",
                     qPrintable(options.error()));
        return 2;
    }

    QGuiApplication application(argc, argv);
    setIdentity();
    Translations::install(application);
    // The launcher entry's name, so desktops match the window to its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("app.quillaby.quillaby"));
    const QStringList opened = ApplicationService::localFolders(options.locations());
    for (const QString& location : options.locations())
        if (ApplicationService::localFolders({location}).isEmpty())
            std::fprintf(stderr, "quillaby: not a folder, left out: %s\n", qPrintable(location));
    // One window: a second start hands its folders to the first and ends.
    ApplicationService service(QDBusConnection::sessionBus());
    if (service.claim() == ApplicationService::Role::running) {
        QString why;
        if (ApplicationService::handOver(QDBusConnection::sessionBus(), opened, &why))
            return 0;
        std::fprintf(stderr, "quillaby: Quillaby is running already but did not answer: %s\n",
                     qPrintable(why));
        return 1;
    }
    QGuiApplication::setWindowIcon(
        QIcon::fromTheme(QStringLiteral("app.quillaby.quillaby"),
                         QIcon(QStringLiteral(":/icons/app.quillaby.quillaby.png"))));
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
    // The cache is read while the window opens.
    AppModel model([] { return std::make_unique<ScanCache>(ScanCache::defaultURL()); }, library,
                   settings);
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
    // "Not the same" in the folder search shares the photos' memory.
    folders.setKeptApart(
        {.groups = [&keptApart] { return keptApart.fileGroups(); },
         .remember = [&keptApart](std::vector<std::string> keys, std::vector<std::string> paths) {
             return keptApart.rememberFiles(std::move(keys), std::move(paths));
         }});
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
    QObject::connect(&window, &QuillabyApp::quitRequested, &application, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    if (!window.load()) {
        std::fprintf(stderr, "Quillaby: the window could not be loaded: %s\n",
                     qPrintable(window.error()));
        return 1;
    }
    // Folders given on the command line, or by a later start, are searched.
    FolderOpener opener(folders, [&model] { return model.similarity(); });
    QObject::connect(&service, &ApplicationService::activated,
                     [&window](const QString& token) { raise(window.window(), token); });
    QObject::connect(&service, &ApplicationService::foldersOpened,
                     [&](const QStringList& given, const QString& token) {
                         raise(window.window(), token);
                         opener.open(given);
                         showFolders(window.window());
                     });
    if (!opened.isEmpty()) {
        opener.open(opened);
        showFolders(window.window());
    }
    return QGuiApplication::exec();
}
