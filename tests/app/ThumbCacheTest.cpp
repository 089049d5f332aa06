// The loader's memory cache: keys by identifier and side, eviction by count
// and by cost, least recently used first.
#include "app/thumbnails/ThumbCache.hpp"

#include "app/thumbnails/ThumbLoader.hpp"
#include "app/thumbnails/ThumbUrl.hpp"

#include <QTest>

using namespace quillaby;

namespace {

QImage tiny() {
    QImage image(2, 2, QImage::Format_RGBA8888);
    image.fill(Qt::red);
    return image;
}

std::string key(int n, int side) {
    return ThumbUrl::cacheKey({ThumbUrl::Target::Kind::asset, "p" + std::to_string(n)}, side);
}

} // namespace

class ThumbCacheTest : public QObject {
    Q_OBJECT

private slots:
    void keysAreIdentifierHashSide() {
        const ThumbUrl::Target asset{ThumbUrl::Target::Kind::asset, "2024/IMG_1.jpg"};
        QCOMPARE(ThumbUrl::cacheKey(asset, 320), std::string("2024/IMG_1.jpg#320"));
        QCOMPARE(ThumbUrl::cacheKey(asset, 1400), std::string("2024/IMG_1.jpg#1400"));
        // A tile and a swipe card of one item are two entries at their own costs.
        ThumbCache cache(ThumbLoader::kMaxCount, ThumbLoader::kMaxCost);
        cache.insert(ThumbUrl::cacheKey(asset, 320), tiny(), 320);
        cache.insert(ThumbUrl::cacheKey(asset, 1400), tiny(), 1400);
        QCOMPARE(cache.count(), 2u);
        QCOMPARE(cache.totalCost(), 409'600 + 7'840'000);
    }

    void evictsLeastRecentlyUsedPastEitherBound_data() {
        QTest::addColumn<int>("side");
        QTest::addColumn<int>("kept"); // entries that fit both bounds
        QTest::newRow("by count: small pictures")
            << 64 << 600;                              // 600 × 16,384 is far below the cost bound
        QTest::newRow("by cost: tiles") << 320 << 292; // 293 × 409,600 > 120,000,000
        QTest::newRow("by cost: swipe cards") << 1400 << 15; // 16 × 7,840,000 > 120,000,000
        QTest::newRow("by cost: 4000 px") << 4000 << 1;
    }
    void evictsLeastRecentlyUsedPastEitherBound() {
        QFETCH(int, side);
        QFETCH(int, kept);
        ThumbCache cache(ThumbLoader::kMaxCount, ThumbLoader::kMaxCost);
        for (int n = 0; n < kept; ++n)
            cache.insert(key(n, side), tiny(), side);
        QCOMPARE(cache.count(), std::size_t(kept));
        // Using the oldest makes the next oldest the one to go.
        QVERIFY(!cache.find(key(0, side)).isNull());
        cache.insert(key(kept, side), tiny(), side);
        QCOMPARE(cache.count(), std::size_t(kept));
        QVERIFY(cache.totalCost() <= ThumbLoader::kMaxCost);
        QVERIFY(cache.contains(key(kept, side)));
        if (kept > 1) {
            QVERIFY(cache.contains(key(0, side)));
            QVERIFY(!cache.contains(key(1, side)));
        } else {
            QVERIFY(!cache.contains(key(0, side)));
        }
    }

    void neverKeepsWhatCannotFit() {
        ThumbCache cache(ThumbLoader::kMaxCount, ThumbLoader::kMaxCost);
        cache.insert("nothing#320", QImage(), 320);
        cache.insert("huge#6000", tiny(), 6000); // 144,000,000 alone passes the budget
        QCOMPARE(cache.count(), 0u);
        QCOMPARE(cache.totalCost(), 0);
    }
};

QTEST_GUILESS_MAIN(ThumbCacheTest)
#include "ThumbCacheTest.moc"
