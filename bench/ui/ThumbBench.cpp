// Thumbnails in a large grid, the way the review screen shows them: a
// GridView of ThumbView tiles (side 160, pictures asked at 320) over copies
// of the sample corpus's photos. Prints figures; never fails.
//
//   quillaby_thumb_bench [corpus] [tiles] [scroll px/s]
//
// 1. Scrolling the grid from top to bottom at a steady speed: thumbnails
//    decoded per second, requests cancelled, tiles showing a picture when
//    sampled, and the process's resident memory against the memory cache's
//    bound + 100 MB.
// 2. The decode limit: distinct photos made by the loader alone, no view.
// 3. The first screen: time until every visible tile shows its picture, with
//    an empty desktop thumbnail cache (decoded, and stored there) and with
//    that cache filled (a new loader, nothing in memory), and with every
//    picture in memory (the window's own time).
#include "app/thumbnails/ThumbLoader.hpp"
#include "app/thumbnails/ThumbProvider.hpp"
#include "app/thumbnails/ThumbUrl.hpp"
#include "media/ImageFile.hpp"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>
#include <string>
#include <vector>

Q_IMPORT_QML_PLUGIN(Quillaby_AppPlugin)
Q_IMPORT_QML_PLUGIN(Quillaby_UiPlugin)

using namespace quillaby;
namespace fs = std::filesystem;

namespace {

constexpr int kTileSide = 160;
constexpr int kCell = 168;

const char* kGridQml = R"(
import QtQuick
import Quillaby.Ui
Window {
    property alias grid: grid
    width: 1280; height: 800; visible: true
    GridView {
        id: grid
        property var urls: []
        anchors.fill: parent
        cellWidth: 168; cellHeight: 168
        reuseItems: true
        model: urls.length
        delegate: ThumbView {
            required property int index
            objectName: "tile"
            side: 160
            kind: "photo"
            source: grid.urls[index]
        }
    }
}
)";

double residentMB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

std::vector<fs::path> corpusPhotos(const fs::path& corpus) {
    std::vector<fs::path> out;
    for (const auto& e : fs::recursive_directory_iterator(corpus / "photos"))
        if (e.is_regular_file() && ImageFile::isImage(e.path()))
            out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

// A window with the grid over these files, its engine serving the loader.
struct Grid {
    QQmlEngine engine;
    std::unique_ptr<QObject> window;
    QQuickItem* view = nullptr;

    Grid(ThumbLoader& loader, const QStringList& urls) {
        engine.addImportPath(QStringLiteral(":/"));
        engine.addImageProvider(QStringLiteral("thumb"), new ThumbProvider(loader));
        QQmlComponent component(&engine);
        component.setData(kGridQml, QUrl());
        window.reset(component.create());
        if (!window) {
            std::fprintf(stderr, "grid: %s\n", qPrintable(component.errorString()));
            std::exit(1);
        }
        view = window->property("grid").value<QQuickItem*>();
        view->setProperty("urls", urls);
        if (!QTest::qWaitForWindowExposed(qobject_cast<QQuickWindow*>(window.get())))
            std::fprintf(stderr, "grid: the window was not exposed\n");
    }

    // Tiles at least partly inside the view, and how many of them show a picture.
    std::pair<int, int> visibleTiles() const {
        int visible = 0;
        int ready = 0;
        const qreal top = view->property("contentY").toReal();
        const qreal bottom = top + view->height();
        const auto children = view->property("contentItem").value<QQuickItem*>()->childItems();
        for (QQuickItem* tile : children) {
            if (tile->objectName() != QLatin1String("tile") || !tile->isVisible())
                continue;
            if (tile->y() + tile->height() <= top || tile->y() >= bottom)
                continue;
            ++visible;
            ready += tile->property("ready").toBool() ? 1 : 0;
        }
        return {visible, ready};
    }
};

QStringList urlsOf(const std::vector<fs::path>& files) {
    QStringList urls;
    for (const auto& f : files)
        urls << ThumbUrl::forFile(f.string());
    return urls;
}

// Milliseconds until every tile of the first screen shows its picture.
double firstScreenMs(ThumbLoader& loader, const QStringList& urls) {
    QElapsedTimer timer;
    timer.start();
    Grid grid(loader, urls);
    for (;;) {
        const auto [visible, ready] = grid.visibleTiles();
        if (visible > 0 && visible == ready)
            return double(timer.nsecsElapsed()) / 1e6;
        if (timer.elapsed() > 60'000)
            return -1;
        QTest::qWait(2);
    }
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Fusion"));
    const fs::path corpus = argc > 1 ? fs::path(argv[1])
                            : qEnvironmentVariableIsSet("QUILLABY_CORPUS")
                                ? fs::path(qgetenv("QUILLABY_CORPUS").toStdString())
                                : fs::path("../shared/corpus");
    const int tiles = argc > 2 ? std::max(100, std::atoi(argv[2])) : 2000;
    const double speed = argc > 3 ? std::max(100.0, std::atof(argv[3])) : 2500.0;

    const auto photos = corpusPhotos(corpus);
    if (photos.empty()) {
        std::fprintf(stderr, "no photos under %s/photos\n", corpus.c_str());
        return 1;
    }
    // Distinct paths (links to the corpus photos), so every tile is its own picture.
    QTemporaryDir dir;
    const fs::path root(dir.path().toStdString());
    std::vector<fs::path> files;
    for (int i = 0; i < tiles; ++i) {
        const fs::path& source = photos[std::size_t(i) % photos.size()];
        const fs::path link = root / "grid" / (std::to_string(i) + source.extension().string());
        fs::create_directories(link.parent_path());
        fs::create_symlink(fs::absolute(source), link);
        files.push_back(link);
    }
    const QStringList urls = urlsOf(files);
    std::printf("thumbnails: %d tiles over %zu corpus photos, tile side %d, pictures at %d px\n",
                tiles, photos.size(), kTileSide, 2 * kTileSide);

    // 1. Scrolling from top to bottom.
    {
        const double rssBefore = residentMB();
        ThumbLoader loader{ThumbLoader::Options{}};
        Grid grid(loader, urls);
        const qreal end = grid.view->property("contentHeight").toReal() - grid.view->height();
        QElapsedTimer timer;
        timer.start();
        double peak = residentMB();
        long samples = 0;
        long visibleSum = 0;
        long readySum = 0;
        for (;;) {
            const qreal y = std::min(end, speed * double(timer.nsecsElapsed()) / 1e9);
            grid.view->setProperty("contentY", y);
            QTest::qWait(16);
            const auto [visible, ready] = grid.visibleTiles();
            ++samples;
            visibleSum += visible;
            readySum += ready;
            peak = std::max(peak, residentMB());
            if (y >= end)
                break;
        }
        const double s = double(timer.nsecsElapsed()) / 1e9;
        const auto counts = loader.counts();
        std::printf("scroll at %.0f px/s: %.1f s, %d decoded = %.0f / s, %d cancelled before "
                    "decoding, tiles showing a picture when sampled %.0f %%\n",
                    speed, s, counts.decoded, counts.decoded / s, counts.cancelled,
                    visibleSum ? 100.0 * readySum / visibleSum : 0.0);
        std::printf("memory: resident %.0f MB before the grid, peak %.0f MB while scrolling; "
                    "cache %zu pictures, cost %.0f MB; bound %.0f MB + 100 MB\n",
                    rssBefore, peak, loader.cache().count(),
                    double(loader.cache().totalCost()) / 1e6, double(ThumbLoader::kMaxCost) / 1e6);
    }

    // 2. The decode limit (after the scroll, so that it does not weigh on its memory).
    {
        ThumbLoader loader{ThumbLoader::Options{}};
        const int n = std::min<int>(int(photos.size()), tiles);
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < n; ++i)
            loader.load({ThumbUrl::Target::Kind::file, files[std::size_t(i)].string()},
                        2 * kTileSide, [](const QImage&) {});
        loader.waitForIdle();
        const double s = double(timer.nsecsElapsed()) / 1e9;
        std::printf("decode limit: %d pictures in %.2f s on %d threads = %.0f / s\n", n, s,
                    loader.threads(), n / s);
    }

    // 3. The first screen, decoded vs from the desktop cache.
    {
        std::vector<double> decoded;
        std::vector<double> shared;
        std::vector<double> memory;
        for (int round = 0; round < 3; ++round) {
            const fs::path desktop = root / ("desktop-" + std::to_string(round));
            ThumbLoader::Options options;
            options.desktopCache = desktop;
            ThumbLoader cold(options);
            decoded.push_back(firstScreenMs(cold, urls));
            cold.waitForIdle();
            ThumbLoader warm(options);
            shared.push_back(firstScreenMs(warm, urls));
            memory.push_back(firstScreenMs(warm, urls)); // the window itself: all in memory
            if (warm.counts().decoded > 0)
                std::printf("  (round %d: %d tiles still decoded)\n", round, warm.counts().decoded);
        }
        std::printf("first screen (median of 3): decoded %.0f ms, from the desktop cache %.0f ms, "
                    "from memory %.0f ms (window and QML alone)\n",
                    median(decoded), median(shared), median(memory));
    }
    return 0;
}
