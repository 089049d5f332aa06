// The window's look in light and dark: the theme follows the application
// palette (which follows the desktop's colour scheme), and the dialogs use
// the theme. Saves screenshots of Settings and of the dialogs in both.
#include "app/DesktopColorScheme.hpp"
#include "contacts/AddressBookAccess.hpp"
#include "contacts/stores/AddressBookDiscovery.hpp"
#include "core/SettingsStore.hpp"
#include "support/UiHarness.hpp"

#include <cmath>
#include <filesystem>
#include <future>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace quillaby;
using namespace quillaby::test;

namespace {

double lightness(const QVariant& colour) {
    return colour.value<QColor>().lightnessF();
}

} // namespace

class ThemeTest : public QObject {
    Q_OBJECT

private slots:
    void lightAndDark_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void lightAndDark() {
        QFETCH(bool, dark);
        const QString suffix = dark ? "-dark" : "-light";
        DesktopColorScheme scheme;
        scheme.apply(dark ? DesktopColorScheme::Scheme::dark : DesktopColorScheme::Scheme::light);
        QTemporaryDir dir;
        const std::filesystem::path pictures = dir.filePath("Pictures").toStdString();
        std::filesystem::create_directories(pictures);
        const QString vcf = dir.filePath("contacts.vcf");
        QFile file(vcf);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        const auto settings = newInMemorySettingsStore();
        {
            UiHarness ui;
            const std::string none = dir.path().toStdString(); // no khard or vdirsyncer here
            ui.setAddressBookAccess(newAddressBookAccess(*settings, ui.addressBookChooser(),
                                                         AddressBookDiscovery::Places{none, none}));
            QVERIFY(ui.start());
            ui.model().setLibraryFolder({.root = [&] { return pictures; },
                                         .answer = [] { return std::optional<bool>(true); },
                                         .stopUsing = {}});
            QCOMPARE(ui.window()->color().lightnessF() < 0.5, dark);
            QVERIFY(ui.click("sidebar-settings"));
            QTRY_VERIFY(ui.shows("library-section"));
            // Text stands out from its background either way.
            const double text = lightness(ui.find("version")->property("color"));
            QVERIFY(std::abs(text - ui.window()->color().lightnessF()) > 0.45);
            QVERIFY(!ui.screenshot("settings" + suffix).isEmpty());

            // The photo-folder question, in the application's own look.
            auto answer = std::async(std::launch::async,
                                     [&] { return ui.accessPrompt().askForAccess(pictures); });
            QTRY_VERIFY(ui.shows("access-dialog-title"));
            QVERIFY(ui.waitForDialogButtons("access-dialog"));
            QCOMPARE(ui.text("access-dialog-title"), "Allow Quillaby to see your photos?");
            QVERIFY(!ui.screenshot("access-dialog" + suffix).isEmpty());
            QVERIFY(ui.click("access-deny"));
            QTRY_VERIFY(answer.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready);

            // The address-book question with a book selected: the selected
            // row's texts stay readable on the selection.
            ui.contacts().openSettings();
            QTRY_VERIFY(ui.shows("address-book-dialog-title"));
            ui.addressBookChooser().chooseLocation(QUrl::fromLocalFile(vcf));
            QTRY_VERIFY(ui.shows("address-book-name-0"));
            QVERIFY(ui.waitForDialogButtons("address-book-dialog"));
            const double name = lightness(ui.find("address-book-name-0")->property("color"));
            // The row's selection fill is its palette's highlight.
            const auto* palette = ui.find("address-book-0")->property("palette").value<QObject*>();
            QVERIFY(palette);
            const double fill = lightness(palette->property("highlight"));
            QVERIFY2(name - fill > 0.45, qPrintable(QString::number(name - fill)));
            QVERIFY(!ui.screenshot("address-book-dialog" + suffix).isEmpty());
            QVERIFY(ui.click("address-book-deny"));
            QTRY_VERIFY(!ui.shows("address-book-dialog-title"));
        }
        scheme.apply(DesktopColorScheme::Scheme::light);
    }
};

QTEST_MAIN(ThemeTest)
#include "ThemeTest.moc"
