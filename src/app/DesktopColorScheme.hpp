// DesktopColorScheme: follows the desktop's light or dark preference. It
// reads the freedesktop settings portal's "color-scheme" (namespace
// "org.freedesktop.appearance") over D-Bus at start and whenever the portal
// announces a change, and gives the application a dark palette when the
// desktop prefers dark. Without a portal, or with no preference, the
// platform's own palette stands; the window's Theme follows whichever
// palette the application has.
//
// A GUI-thread object; it must outlive nothing but itself.
#pragma once

#include <optional>
#include <QDBusVariant>
#include <QObject>
#include <QPalette>
#include <QVariant>

namespace quillaby {

class DesktopColorScheme : public QObject {
    Q_OBJECT

public:
    enum class Scheme { noPreference, dark, light };

    explicit DesktopColorScheme(QObject* parent = nullptr);

    // Reads the portal once (waiting at most kPortalTimeoutMs) and applies
    // what it says, then applies every change it announces.
    void follow();

    // Gives the application the dark palette, or back the palette it had.
    void apply(Scheme scheme);

    // The portal's value (a number, possibly wrapped in variants): 1 prefers
    // dark, 2 prefers light, anything else has no preference.
    static Scheme fromPortalValue(const QVariant& value);
    // The palette the window uses on a dark desktop.
    static QPalette darkPalette();

private slots:
    void settingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value);

private:
    // An answer longer than this would delay the window; the desktop is
    // then taken to have no preference.
    static constexpr int kPortalTimeoutMs = 300;

    std::optional<QVariant> readPortal() const;

    QPalette original_;
};

} // namespace quillaby
