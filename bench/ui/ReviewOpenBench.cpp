// Opening a category of many items: the time from the sidebar choice to the
// first frame that shows tiles, for a flat category (screenshots) and a
// grouped one (exact duplicates in pairs) of a synthetic scan. Also the time
// from one mark to the next frame. Runs offscreen over an in-memory library;
// prints figures, never fails.
//
//   quillaby_review_open_bench [items[,items…]] [rounds]
//
// With several sizes (the default: 5000,20000,40000) it ends with the
// mark-latency sweep: one line per size, the median time from a mark to the
// next frame in the flat and the grouped category (a frame is 16.7 ms).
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
#include "library/scan/ScanCache.hpp"
#include "contacts/stores/InMemoryContactStore.hpp"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickStyle>
#include <QTemporaryDir>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>
#include <vector>

Q_IMPORT_QML_PLUGIN(Quillaby_AppPlugin)
Q_IMPORT_QML_PLUGIN(Quillaby_UiPlugin)

using namespace quillaby;

namespace {

// `count` screenshots, and `count` photos in exact pairs.
PhotoScanner::Output synthetic(int count) {
    PhotoScanner::Output out;
    out.complete = true;
    for (int i = 0; i < 2 * count; ++i) {
        MediaItem m;
        const bool shot = i < count;
        m.id = (shot ? "Screenshots/shot-" : "Camera/IMG_") + std::to_string(i) + ".png";
        m.bytes = 1'000'000 + i;
        m.date = dateFromSecondsSince1970(1.6e9 + i * 600.0);
        m.pixelWidth = 1200 + (i / 2) % 500;
        m.pixelHeight = 900;
        m.sharpness = 500;
        m.contrast = 50;
        m.isScreenshot = shot;
        if (!shot) {
            const int pair = (i - count) / 2;
            m.bytes = 2'000'000 + pair;
            Signature sig(256);
            for (std::size_t b = 0; b < sig.size(); ++b)
                sig[b] = std::uint8_t((pair * 131 + int(b) * (7 + pair % 13)) & 0xff);
            out.sigs[m.id] = std::move(sig);
        }
        out.items.push_back(std::move(m));
    }
    return out;
}

void walk(QQuickItem* item, const std::function<void(QQuickItem*)>& visit) {
    visit(item);
    const auto children = item->childItems();
    for (QQuickItem* child : children)
        walk(child, visit);
}

int countTiles(QQuickWindow* window) {
    int n = 0;
    walk(window->contentItem(), [&](QQuickItem* i) {
        if (i->isVisible() && (i->objectName() == "tile" || i->objectName() == "tile-marked"))
            ++n;
    });
    return n;
}

// Milliseconds from `act` to the end of the first frame for which `done` holds.
double untilFrame(QQuickWindow* window, const std::function<void()>& act,
                  const std::function<bool()>& done) {
    QEventLoop loop;
    QElapsedTimer timer;
    double ms = -1;
    const auto c = QObject::connect(window, &QQuickWindow::frameSwapped, &loop, [&] {
        if (ms < 0 && done()) {
            ms = double(timer.nsecsElapsed()) / 1e6;
            loop.quit();
        }
    });
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    timer.start();
    act();
    window->update();
    loop.exec();
    QObject::disconnect(c);
    return ms;
}

void report(const char* what, std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    std::printf("%-40s median %7.1f ms   min %7.1f   max %7.1f   (%zu rounds)\n", what,
                ms[ms.size() / 2], ms.front(), ms.back(), ms.size());
}

} // namespace

int main(int argc, char* argv[]) {
    std::vector<int> counts;
    for (const QString& part : QString::fromLocal8Bit(argc > 1 ? argv[1] : "5000,20000,40000")
                                   .split(QLatin1Char(','), Qt::SkipEmptyParts))
        counts.push_back(part.toInt());
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 7;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Fusion"));

    QTemporaryDir dir;
    QmlAccessPrompt accessPrompt;
    QmlConfirmPrompt confirmPrompt;
    QmlAddressBookChooser addressBookChooser;
    const auto folderChooser = std::make_shared<QmlFolderChooser>();
    InMemoryLibrary library;
    auto settings = newInMemorySettingsStore();
    AppModel model(std::make_unique<ScanCache>(dir.filePath("c.json").toStdString()), library,
                   *settings);
    const auto addressBook = newInMemoryAddressBookAccess(
        std::make_shared<ContactStore::Memory>(), AddressBookAccess::Authorization::notDetermined);
    ContactsModel contacts(*addressBook);
    FolderModel folders(std::make_shared<InMemoryTrashCan>(), folderChooser);
    ThumbLoader::Options thumbOptions;
    thumbOptions.library = &library;
    ThumbLoader thumbnails(thumbOptions);
    QuillabyApp window({.app = &model,
                        .contacts = &contacts,
                        .folders = &folders,
                        .accessPrompt = &accessPrompt,
                        .confirmPrompt = &confirmPrompt,
                        .addressBookChooser = &addressBookChooser,
                        .folderChooser = folderChooser.get(),
                        .thumbnails = &thumbnails});
    if (!window.load()) {
        std::fprintf(stderr, "window failed: %s\n", qPrintable(window.error()));
        return 1;
    }
    QQuickWindow* w = window.window();
    w->resize(1280, 800);
    QObject* nav = w->findChild<QObject*>(QStringLiteral("navigation"));
    if (!nav) {
        std::fprintf(stderr, "no navigation\n");
        return 1;
    }
    const auto open = [&](const char* raw) {
        QMetaObject::invokeMethod(nav, "openCategory", Q_ARG(QString, QString::fromLatin1(raw)));
    };
    const auto overview = [&] { QMetaObject::invokeMethod(nav, "openOverview"); };

    struct Sweep {
        int count;
        double flat, grouped;
    };
    std::vector<Sweep> sweep;
    for (const int count : counts) {
        untilFrame(w, overview, [&] { return countTiles(w) == 0; });
        model.finish(synthetic(count));
        std::printf("synthetic scan: %d screenshots (flat), %d photos in exact pairs (grouped)\n",
                    count, count);
        std::printf("groups in duplicates: %zu, items in screenshots: %zu\n",
                    model.result(Category::duplicates).groups.size(),
                    model.result(Category::screenshots).allItems().size());
        Sweep line{count, 0, 0};
        for (const char* raw : {"screenshots", "duplicates"}) {
            std::vector<double> openMs, markMs;
            int shown = 0;
            for (int r = 0; r < rounds; ++r) {
                untilFrame(w, overview, [&] { return countTiles(w) == 0; });
                openMs.push_back(untilFrame(
                    w, [&] { open(raw); }, [&] { return countTiles(w) > 0; }));
                shown = countTiles(w);
                QObject* review = nullptr;
                walk(w->contentItem(), [&](QQuickItem* i) {
                    if (!review && i->objectName() == "review")
                        review = i->property("review").value<QObject*>();
                });
                // Marks and unmarks in turn, so every round changes one mark.
                markMs.push_back(untilFrame(
                    w,
                    [&] {
                        QString id;
                        QMetaObject::invokeMethod(review, "idAt", Q_RETURN_ARG(QString, id),
                                                  Q_ARG(int, 1));
                        bool ok = false;
                        QMetaObject::invokeMethod(review, "toggle", Q_RETURN_ARG(bool, ok),
                                                  Q_ARG(QString, id));
                    },
                    [] { return true; })); // the mark is made before the frame
            }
            std::printf("%s: %d tiles made for the first screen\n", raw, shown);
            report((std::string("open ") + raw + " -> first frame with tiles").c_str(), openMs);
            report((std::string("mark one in ") + raw + " -> next frame").c_str(), markMs);
            std::sort(markMs.begin(), markMs.end());
            (raw == std::string("screenshots") ? line.flat : line.grouped) =
                markMs[markMs.size() / 2];
        }
        sweep.push_back(line);
    }
    std::printf("\nmark latency, one mark to the next frame (median of %d):\n", rounds);
    std::printf("%10s %12s %12s\n", "items", "flat ms", "grouped ms");
    for (const Sweep& line : sweep)
        std::printf("%10d %12.1f %12.1f\n", line.count, line.flat, line.grouped);
    return 0;
}
