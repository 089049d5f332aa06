// The window in German: the overview before and after a scan, a review
// screen, the contacts screen and Settings show German texts with the right
// plural forms, and none of the English sentences they translate.
#include "app/Translations.hpp"
#include "support/TestAssets.hpp"
#include "support/UiHarness.hpp"

#include <QTest>

using namespace quillaby;
using namespace quillaby::test;

namespace {

// English sentences of each screen; none may remain on a German screen.
const QStringList kEnglish = {
    "Free up space in your photo library", "Scan my photos", "Scan again",
    "photos and videos checked", "Space you could free", "Duplicate contacts",
    "Duplicates in folders", "Overview", "Settings", "Keep best", "You can free", "Delete",
    "Find duplicate contacts", "Photo library", "Address book", "What counts", "Help",
    "Forget the saved scan", "Request a feature", " group", " photo", " video", " to clear",
    "None"};

QString englishIn(const QString& screen) {
    for (const QString& sentence : kEnglish) {
        if (screen.contains(sentence))
            return sentence;
    }
    return {};
}

} // namespace

class GermanTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }

    void everyScreenIsGermanWithItsPluralForms() {
        UiHarness ui(clutteredLibrary(2));
        // Over the English plural forms the harness installs, as at start-up.
        QVERIFY(Translations::install(*QCoreApplication::instance(), QLocale(QLocale::German)));
        QVERIFY(ui.start());
        QCOMPARE(ui.text("scan"), "Meine Fotos scannen");
        QVERIFY(ui.screenText().contains("Speicherplatz in Ihrer Fotobibliothek freigeben"));

        QVERIFY(ui.click("scan"));
        QTRY_VERIFY_WITH_TIMEOUT(ui.shows("checked-line"), 20000);
        QString screen = ui.screenText();
        QVERIFY2(ui.text("checked-line").startsWith("Aus ") &&
                     ui.text("checked-line").contains(" geprüften Fotos und Videos, "),
                 qPrintable(ui.text("checked-line")));
        // Two groups of exact duplicates, one screenshot: plural and singular.
        QVERIFY2(screen.contains("2 Gruppen, 2 zum Aufräumen"), qPrintable(screen));
        QVERIFY2(screen.contains("1 Foto"), qPrintable(screen));
        QVERIFY2(englishIn(screen).isEmpty(), qPrintable(englishIn(screen) + "\n" + screen));
        ui.screenshot("german-overview");

        QVERIFY(ui.click("sidebar-duplicates"));
        QTRY_VERIFY(ui.shows("review"));
        screen = ui.screenText();
        QVERIFY2(screen.contains("Bestes behalten"), qPrintable(screen));
        QVERIFY2(screen.contains("Freigeben können Sie"), qPrintable(screen));
        QVERIFY2(englishIn(screen).isEmpty(), qPrintable(englishIn(screen) + "\n" + screen));
        QVERIFY2(ui.title().endsWith(QStringLiteral(" \u2014 Quillaby")), qPrintable(ui.title()));
        ui.screenshot("german-review");

        QVERIFY(ui.click("sidebar-contacts"));
        QTRY_VERIFY(ui.shows("screen-title"));
        screen = ui.screenText();
        QVERIFY2(screen.contains("Doppelte Kontakte"), qPrintable(screen));
        QVERIFY2(englishIn(screen).isEmpty(), qPrintable(englishIn(screen) + "\n" + screen));

        QVERIFY(ui.click("sidebar-settings"));
        QTRY_VERIFY(ui.shows("settings"));
        screen = ui.screenText();
        QVERIFY2(screen.contains("Fotobibliothek"), qPrintable(screen));
        QVERIFY2(screen.contains("Was zählt"), qPrintable(screen));
        QVERIFY2(englishIn(screen).isEmpty(), qPrintable(englishIn(screen) + "\n" + screen));
    }
};

QTEST_MAIN(GermanTest)
#include "GermanTest.moc"
