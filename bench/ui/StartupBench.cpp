// Time from the start of the program to the window's first frame, with a scan
// cache of many records (default 100,000) that the photo model reads at start,
// and to the frame that shows the last results. Runs itself as a child process
// per round so every round pays the whole start: process, Qt, cache, QML.
// Prints figures; never fails.
//
//   quillaby_startup_bench [records] [rounds]
//   quillaby_startup_bench --real WORK LIBRARY [rounds]
//
// The second form starts on a real scan's cache and index (WORK as
// `scan_bench rescan LIBRARY WORK` leaves it) over the folder library.
// The child: the same steps as the application (model over the cache, the
// window through QuillabyApp) under the offscreen platform, over an in-memory
// address book and Trash (and library, for the first form) so that nothing
// of the user's is touched.
#include "app/AppModel.hpp"
#include "app/contacts/ContactsModel.hpp"
#include "app/folders/FolderModel.hpp"
#include "app/prompts/QmlAccessPrompt.hpp"
#include "app/prompts/QmlAddressBookChooser.hpp"
#include "app/prompts/QmlConfirmPrompt.hpp"
#include "app/prompts/QmlFolderChooser.hpp"
#include "app/QuillabyApp.hpp"
#include "contacts/AddressBookAccess.hpp"
#include "contacts/stores/InMemoryContactStore.hpp"
#include "library/FolderLibrary.hpp"
#include "library/InMemoryLibrary.hpp"
#include "library/prompts/InMemoryAccessPrompt.hpp"
#include "library/prompts/InMemoryConfirmPrompt.hpp"
#include "library/scan/ScanCache.hpp"
#include "library/trash/InMemoryTrashCan.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QQuickStyle>
#include <QTemporaryDir>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>
#include <vector>

Q_IMPORT_QML_PLUGIN(Quillaby_AppPlugin)
Q_IMPORT_QML_PLUGIN(Quillaby_UiPlugin)

using namespace quillaby;

namespace {

const auto kProgramStart = std::chrono::steady_clock::now();

double msSinceStart() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() -
                                                     kProgramStart)
        .count();
}

// A cache file like a finished scan of `count` photos: sizes, measures,
// signatures and a near pair for every tenth photo.
bool writeCache(const std::string& path, int count) {
    ScanCache::Records records;
    records.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        AssetRecord r;
        r.mod = 1.6e9 + i;
        r.bytes = 2'000'000 + i;
        r.sharp = 100 + i % 50;
        r.contrast = 40 + i % 20;
        std::vector<std::uint8_t> sig(256);
        for (std::size_t b = 0; b < sig.size(); ++b)
            sig[b] = std::uint8_t((i * 31 + int(b) * 7) & 0xff);
        r.sig = std::move(sig);
        if (i % 10 == 9)
            r.near = std::unordered_map<std::string, float>{
                {"IMG_" + std::to_string(i - 1) + ".jpg", 0.3f}};
        records.emplace("IMG_" + std::to_string(i) + ".jpg", std::move(r));
    }
    const auto text = ScanCache::File::encode(true, now(), records);
    if (!text)
        return false;
    std::ofstream out(path, std::ios::binary);
    out << *text;
    return bool(out);
}

// libraryRoot empty: an in-memory library; else the folder library on it
// with the index file beside the cache.
int child(int argc, char* argv[], const std::string& cachePath, const std::string& libraryRoot) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Fusion"));
    const double qtReady = msSinceStart();
    QmlAccessPrompt accessPrompt;
    QmlConfirmPrompt confirmPrompt;
    QmlAddressBookChooser addressBookChooser;
    const auto folderChooser = std::make_shared<QmlFolderChooser>();
    auto settings = newInMemorySettingsStore();
    InMemoryAccessPrompt folderAccess;
    InMemoryConfirmPrompt folderConfirm;
    InMemoryTrashCan folderTrash;
    std::unique_ptr<PhotoLibrary> library;
    if (libraryRoot.empty()) {
        library = std::make_unique<InMemoryLibrary>();
    } else {
        FolderLibrary::Options options;
        options.indexFile = std::filesystem::path(cachePath).parent_path() / "index.sqlite";
        options.grantedRoot = libraryRoot;
        library = std::make_unique<FolderLibrary>(*settings, folderAccess, folderConfirm,
                                                  folderTrash, options);
    }
    // As the application makes it: the cache is read while the window opens.
    AppModel model([cachePath] { return std::make_unique<ScanCache>(cachePath); }, *library,
                   *settings);
    const auto addressBook = newInMemoryAddressBookAccess(
        std::make_shared<ContactStore::Memory>(), AddressBookAccess::Authorization::notDetermined);
    ContactsModel contacts(*addressBook);
    FolderModel folders(std::make_shared<InMemoryTrashCan>(), folderChooser);
    const double modelReady = msSinceStart();
    QuillabyApp window({.app = &model,
                        .contacts = &contacts,
                        .folders = &folders,
                        .accessPrompt = &accessPrompt,
                        .confirmPrompt = &confirmPrompt,
                        .addressBookChooser = &addressBookChooser,
                        .folderChooser = folderChooser.get()});
    double firstFrame = -1;
    double resultsFrame = -1; // the first frame after the last results were read
    bool resultsIn = !model.loading();
    QObject::connect(&model, &AppModel::loadingChanged, &app,
                     [&] { resultsIn = resultsIn || !model.loading(); });
    if (!window.load()) {
        std::fprintf(stderr, "window failed: %s\n", qPrintable(window.error()));
        return 1;
    }
    QObject::connect(window.window(), &QQuickWindow::frameSwapped, &app, [&] {
        if (firstFrame < 0) {
            firstFrame = msSinceStart();
        }
        if (resultsFrame < 0 && resultsIn) {
            resultsFrame = msSinceStart();
        }
        if (resultsFrame >= 0) {
            QTimer::singleShot(0, &app, &QCoreApplication::quit);
        } else {
            window.window()->update();
        }
    });
    QTimer::singleShot(10000, &app, &QCoreApplication::quit);
    app.exec();
    std::printf("%.1f %.1f %.1f %.1f %zu %zu\n", qtReady, modelReady, firstFrame, resultsFrame,
                model.loading() ? 0 : model.cache().records().size(), model.items().size());
    return firstFrame < 0 ? 1 : 0;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc >= 3 && std::string(argv[1]) == "--child")
        return child(1, argv, argv[2], argc > 3 ? argv[3] : "");

    QCoreApplication app(argc, argv);
    const bool real = argc >= 4 && std::string(argv[1]) == "--real";
    const int records = !real && argc > 1 ? std::atoi(argv[1]) : 100'000;
    const int rounds = real       ? (argc > 4 ? std::atoi(argv[4]) : 5)
                       : argc > 2 ? std::atoi(argv[2])
                                  : 5;
    QTemporaryDir dir;
    QStringList childArguments{QStringLiteral("--child")};
    std::string cachePath;
    if (real) {
        cachePath = (std::filesystem::path(argv[2]) / "scan-cache.json").string();
        childArguments << QString::fromStdString(cachePath) << QString::fromLocal8Bit(argv[3]);
    } else {
        cachePath = dir.filePath(QStringLiteral("scan-cache.json")).toStdString();
        if (!writeCache(cachePath, records)) {
            std::fprintf(stderr, "could not write the cache\n");
            return 1;
        }
        childArguments << QString::fromStdString(cachePath);
    }
    std::printf("cache: %s, %.1f MB\n", real ? "of a real scan" : "synthetic",
                double(QFileInfo(QString::fromStdString(cachePath)).size()) / 1e6);
    std::printf("round  wall ms  (in child, ms: Qt ready, model ready, first frame, frame with "
                "the last results; records, items shown)\n");
    std::vector<double> walls;
    for (int r = 0; r < rounds; ++r) {
        QProcess proc;
        QElapsedTimer timer;
        timer.start();
        proc.start(QCoreApplication::applicationFilePath(), childArguments);
        proc.waitForFinished(30000);
        const double wall = double(timer.nsecsElapsed()) / 1e6;
        const QString out = QString::fromLocal8Bit(proc.readAllStandardOutput()).trimmed();
        if (proc.exitCode() != 0 || out.isEmpty()) {
            std::printf("%5d  failed: %s\n", r + 1,
                        qPrintable(QString::fromLocal8Bit(proc.readAllStandardError())));
            continue;
        }
        walls.push_back(wall);
        std::printf("%5d  %7.1f  (%s)\n", r + 1, wall, qPrintable(out));
    }
    if (!walls.empty()) {
        std::sort(walls.begin(), walls.end());
        std::printf("median wall time to first frame (process start included, exit excluded "
                    "roughly): %.1f ms\n",
                    walls[walls.size() / 2]);
    }
    return 0;
}
