#include "app/QtSettingsStore.hpp"

#include "core/ScanSettings.hpp"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace quillaby;

class QtSettingsStoreTest : public QObject {
    Q_OBJECT

private slots:
    void integersAreReadOnlyWhenTheyAreIntegers();
    void textsKeepAnyBytesAndGroups();
};

void QtSettingsStoreTest::integersAreReadOnlyWhenTheyAreIntegers() {
    QTemporaryDir dir;
    const QString file = dir.filePath("Quillaby.conf");
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[General]\nsimilarity=2\nblur=abc\nlargeVideoMB=0\nbig=9007199254740993\n"
                "spaced= 7 \nfraction=1.5\n");
    }
    QtSettingsStore store(file);
    QCOMPARE(store.integer("similarity"), std::optional<std::int64_t>(2));
    QCOMPARE(store.integer("blur"), std::optional<std::int64_t>());
    QCOMPARE(store.integer("big"), std::optional<std::int64_t>(9007199254740993));
    QCOMPARE(store.integer("spaced"), std::optional<std::int64_t>(7));
    QCOMPARE(store.integer("fraction"), std::optional<std::int64_t>());
    QCOMPARE(store.integer("missing"), std::optional<std::int64_t>());
    // The settings' own rules on top: an unreadable blur is the default, 0 MB reads as 1.
    QCOMPARE(ScanSettings::load(store), (ScanSettings{2, 1, 1}));

    ScanSettings{0, 2, 75}.store(store);
    QtSettingsStore reread(file);
    QCOMPARE(ScanSettings::load(reread), (ScanSettings{0, 2, 75}));
}

void QtSettingsStoreTest::textsKeepAnyBytesAndGroups() {
    QTemporaryDir dir;
    const QString file = dir.filePath("Quillaby.conf");
    const std::string odd = std::string("/home/me/Bilder/caf\xE9/\xFF") + "ü";
    {
        QtSettingsStore store(file);
        store.setText("library/root", odd);
        store.setText("plain", "Pictures");
        store.setInteger("similarity", 1);
        store.remove("plain");
    }
    QtSettingsStore store(file);
    QCOMPARE(store.text("library/root"), std::optional<std::string>(odd));
    QCOMPARE(store.text("plain"), std::optional<std::string>());
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray content = f.readAll();
    QVERIFY(content.contains("[library]"));
    QVERIFY(content.contains("similarity=1"));
}

QTEST_GUILESS_MAIN(QtSettingsStoreTest)
#include "QtSettingsStoreTest.moc"
