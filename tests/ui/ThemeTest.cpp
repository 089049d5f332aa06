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
#include <QColor>
#include <QFile>
#include <QQmlComponent>
#include <QTemporaryDir>
#include <QTest>

using namespace quillaby;
using namespace quillaby::test;

namespace {

double lightness(const QVariant& colour) {
    return colour.value<QColor>().lightnessF();
}

// WCAG 2 contrast ratio of two opaque colours.
double contrast(const QColor& a, const QColor& b) {
    const auto luminance = [](const QColor& c) {
        const auto lin = [](double v) {
            return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The text colours the screens draw, each on every background it is drawn
// on, as the theme gives them: name, text, background.
const char* const kPairs = R"(
import QtQuick
import Quillaby.Ui
QtObject {
    readonly property var pairs: {
        const out = []
        const grounds = { window: Theme.windowBackground, sidebar: Theme.sidebarBackground,
                          panel: Theme.panelBackground }
        const texts = { primary: Theme.primaryText, secondary: Theme.secondaryText,
                        brand: Theme.brandText, warning: Theme.warningText,
                        keep: Theme.keepText, delete: Theme.deleteText }
        for (const t in texts)
            for (const g in grounds)
                out.push([t + " on " + g, String(texts[t]), String(grounds[g])])
        // Tinted texts (titles, amounts, bordered buttons) on the screens and
        // on their own light wash (cards, buttons, hovered).
        for (const name of ["purple", "indigo", "teal", "orange", "pink", "cyan", "mint",
                            "yellow", "blue", "brand"]) {
            const tint = Theme.namedColor(name)
            const text = Theme.readable(tint)
            for (const g in grounds)
                out.push([name + " text on " + g, String(text), String(grounds[g])])
            // Tinted cards and buttons sit on the screens and in dialogs.
            for (const g of ["window", "panel"])
                out.push([name + " text on its wash over " + g, String(text),
                          String(Theme.wash(tint, grounds[g], 0.22))])
            out.push(["white on a " + name + " button", "#ffffff", String(Theme.fillUnderWhite(tint))])
        }
        for (const name of ["keepGreen", "deleteRed"])
            out.push(["white on a " + name + " button", "#ffffff",
                      String(Theme.fillUnderWhite(Theme[name]))])
        out.push(["selected sidebar row", String(Theme.textOnBrand), String(Theme.selection)])
        return out
    }
}
)";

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

    // Every text the theme colours reads at WCAG AA (4.5:1) in both schemes.
    void textMeetsContrastAA_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void textMeetsContrastAA() {
        QFETCH(bool, dark);
        DesktopColorScheme scheme;
        scheme.apply(dark ? DesktopColorScheme::Scheme::dark : DesktopColorScheme::Scheme::light);
        {
            UiHarness ui;
            QVERIFY(ui.start());
            QQmlComponent component(&ui.app().engine());
            component.setData(kPairs, QUrl());
            std::unique_ptr<QObject> theme(component.create());
            QVERIFY2(theme, qPrintable(component.errorString()));
            const QVariantList pairs = theme->property("pairs").toList();
            QVERIFY(pairs.size() > 60);
            QStringList poor;
            for (const QVariant& pair : pairs) {
                const QStringList p = pair.toStringList();
                const double ratio = contrast(QColor(p[1]), QColor(p[2]));
                if (ratio < 4.5)
                    poor << QStringLiteral("%1 (%2 on %3): %4")
                                .arg(p[0], p[1], p[2])
                                .arg(ratio, 0, 'f', 2);
            }
            QVERIFY2(poor.isEmpty(), qPrintable(poor.join("\n")));
        }
        scheme.apply(DesktopColorScheme::Scheme::light);
    }
};

QTEST_MAIN(ThemeTest)
#include "ThemeTest.moc"
