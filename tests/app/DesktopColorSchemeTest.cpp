// The desktop's colour scheme: what the settings portal's values mean, and
// the palette the application gets.
#include "app/DesktopColorScheme.hpp"

#include <QDBusVariant>
#include <QGuiApplication>
#include <QTest>

using namespace quillaby;
using Scheme = DesktopColorScheme::Scheme;

Q_DECLARE_METATYPE(Scheme)

class DesktopColorSchemeTest : public QObject {
    Q_OBJECT

private slots:
    void portalValues_data() {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<Scheme>("scheme");
        const auto wrapped = [](const QVariant& v) { return QVariant::fromValue(QDBusVariant(v)); };
        QTest::newRow("dark") << QVariant(uint(1)) << Scheme::dark;
        QTest::newRow("light") << QVariant(uint(2)) << Scheme::light;
        QTest::newRow("no preference") << QVariant(uint(0)) << Scheme::noPreference;
        QTest::newRow("unknown number") << QVariant(uint(7)) << Scheme::noPreference;
        // ReadOne answers one variant deep, Read two.
        QTest::newRow("ReadOne") << wrapped(uint(1)) << Scheme::dark;
        QTest::newRow("Read") << wrapped(wrapped(uint(1))) << Scheme::dark;
        QTest::newRow("not a number") << wrapped(QStringLiteral("dark")) << Scheme::noPreference;
        QTest::newRow("nothing") << QVariant() << Scheme::noPreference;
    }
    void portalValues() {
        QFETCH(QVariant, value);
        QFETCH(Scheme, scheme);
        QCOMPARE(DesktopColorScheme::fromPortalValue(value), scheme);
    }

    void darkIsAppliedAndUndone() {
        const QColor lightWindow = QGuiApplication::palette().color(QPalette::Window);
        QVERIFY(lightWindow.lightnessF() > 0.5);
        DesktopColorScheme scheme;
        scheme.apply(Scheme::dark);
        const QPalette dark = QGuiApplication::palette();
        QVERIFY(dark.color(QPalette::Window).lightnessF() < 0.5);
        QVERIFY(dark.color(QPalette::WindowText).lightnessF() > 0.5);
        // Selected text stays readable on the selection.
        QVERIFY(dark.color(QPalette::HighlightedText).lightnessF() -
                    dark.color(QPalette::Highlight).lightnessF() >
                0.4);
        scheme.apply(Scheme::light);
        QCOMPARE(QGuiApplication::palette().color(QPalette::Window), lightWindow);
    }
};

QTEST_MAIN(DesktopColorSchemeTest)
#include "DesktopColorSchemeTest.moc"
