#include "app/prompts/PortalFileChooser.hpp"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QWindow>

namespace {

// The portal's file filter, a(sa(us)): a name and glob patterns (type 0).
struct FilterPattern {
    uint type = 0;
    QString pattern;
};
struct FileFilter {
    QString name;
    QList<FilterPattern> patterns;
};

QDBusArgument& operator<<(QDBusArgument& out, const FilterPattern& p) {
    out.beginStructure();
    out << p.type << p.pattern;
    out.endStructure();
    return out;
}
const QDBusArgument& operator>>(const QDBusArgument& in, FilterPattern& p) {
    in.beginStructure();
    in >> p.type >> p.pattern;
    in.endStructure();
    return in;
}
QDBusArgument& operator<<(QDBusArgument& out, const FileFilter& f) {
    out.beginStructure();
    out << f.name << f.patterns;
    out.endStructure();
    return out;
}
const QDBusArgument& operator>>(const QDBusArgument& in, FileFilter& f) {
    in.beginStructure();
    in >> f.name >> f.patterns;
    in.endStructure();
    return in;
}

} // namespace

Q_DECLARE_METATYPE(FilterPattern)
Q_DECLARE_METATYPE(FileFilter)

namespace quillaby {

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.FileChooser");
const QString kRequestInterface = QStringLiteral("org.freedesktop.portal.Request");

void registerTypes() {
    static const bool once = [] {
        qDBusRegisterMetaType<FilterPattern>();
        qDBusRegisterMetaType<QList<FilterPattern>>();
        qDBusRegisterMetaType<FileFilter>();
        qDBusRegisterMetaType<QList<FileFilter>>();
        return true;
    }();
    (void)once;
}

// "vCard files (*.vcf *.vcard)" → the name and its patterns; a filter
// without parentheses is one pattern named after itself.
FileFilter filterFrom(const QString& qtFilter) {
    static const QRegularExpression form(QStringLiteral("^(.*)\\(([^()]*)\\)\\s*$"));
    FileFilter filter;
    const auto match = form.match(qtFilter);
    const QString patterns = match.hasMatch() ? match.captured(2) : qtFilter;
    filter.name = match.hasMatch() ? match.captured(1).trimmed() : qtFilter.trimmed();
    for (const QString& p : patterns.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        filter.patterns.append({0, p});
    if (filter.name.isEmpty())
        filter.name = patterns.trimmed();
    return filter;
}

} // namespace

PortalFileChooser::PortalFileChooser(QObject* parent)
    : PortalFileChooser(QDBusConnection::sessionBus(), parent) {}

PortalFileChooser::PortalFileChooser(QDBusConnection bus, QObject* parent)
    : QObject(parent), bus_(std::move(bus)) {
    registerTypes();
}

PortalFileChooser::~PortalFileChooser() {
    if (busy())
        bus_.disconnect(kService, requestPath_, kRequestInterface, QStringLiteral("Response"), this,
                        SLOT(response(uint, QVariantMap)));
}

QString PortalFileChooser::parentWindowHandle() {
    // The portal places its dialog over this window (X11 only; Wayland
    // needs an exported handle Qt 6.4 does not give).
    QWindow* window = QGuiApplication::focusWindow();
    if (!window && !QGuiApplication::topLevelWindows().isEmpty())
        window = QGuiApplication::topLevelWindows().constFirst();
    if (window && QGuiApplication::platformName() == QLatin1String("xcb"))
        return QStringLiteral("x11:") + QString::number(window->winId(), 16);
    return {};
}

QVariantMap PortalFileChooser::portalOptions(const QString& handleToken) const {
    QVariantMap options{{QStringLiteral("handle_token"), handleToken},
                        {QStringLiteral("modal"), true},
                        {QStringLiteral("multiple"), false},
                        {QStringLiteral("directory"), selectFolder_}};
    if (!acceptLabel_.isEmpty())
        options.insert(QStringLiteral("accept_label"), acceptLabel_);
    if (currentFolder_.isLocalFile())
        // A path as bytes, NUL-terminated.
        options.insert(QStringLiteral("current_folder"),
                       QFile::encodeName(currentFolder_.toLocalFile()) + '\0');
    if (!selectFolder_ && !nameFilters_.isEmpty()) {
        QList<FileFilter> filters;
        for (const QString& f : nameFilters_)
            filters.append(filterFrom(f));
        options.insert(QStringLiteral("filters"), QVariant::fromValue(filters));
    }
    return options;
}

void PortalFileChooser::open() {
    if (busy())
        return;
    if (!bus_.isConnected()) {
        emit unavailable();
        return;
    }
    const QString token = QStringLiteral("quillaby%1").arg(++requests_);
    // The request's object is known before the call (the portal's rule since
    // its first version), so its answer cannot come before we listen.
    QString sender = bus_.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    listen(QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token));

    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("OpenFile"));
    call << parentWindowHandle() << title_ << portalOptions(token);
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, kPortalTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, &PortalFileChooser::called);
}

void PortalFileChooser::listen(const QString& requestPath) {
    if (busy())
        bus_.disconnect(kService, requestPath_, kRequestInterface, QStringLiteral("Response"), this,
                        SLOT(response(uint, QVariantMap)));
    const bool wasBusy = busy();
    requestPath_ = requestPath;
    bus_.connect(kService, requestPath_, kRequestInterface, QStringLiteral("Response"), this,
                 SLOT(response(uint, QVariantMap)));
    if (!wasBusy)
        emit busyChanged();
}

void PortalFileChooser::called(QDBusPendingCallWatcher* watcher) {
    watcher->deleteLater();
    const QDBusPendingReply<QDBusObjectPath> reply = *watcher;
    if (!busy())
        return;
    if (reply.isError()) {
        // No portal, no file chooser in it, or no answer in time.
        finish();
        emit unavailable();
        return;
    }
    // Portals older than the handle_token rule pick their own path.
    if (const QString path = reply.value().path(); path != requestPath_)
        listen(path);
}

void PortalFileChooser::response(uint code, const QVariantMap& results) {
    if (!busy())
        return;
    finish();
    const QStringList uris = results.value(QStringLiteral("uris")).toStringList();
    if (code == 0 && !uris.isEmpty()) {
        emit accepted(QUrl(uris.constFirst()));
    } else if (code == 1) {
        emit rejected();
    } else {
        // The portal's dialog failed: Qt's dialog asks instead.
        emit unavailable();
    }
}

void PortalFileChooser::finish() {
    bus_.disconnect(kService, requestPath_, kRequestInterface, QStringLiteral("Response"), this,
                    SLOT(response(uint, QVariantMap)));
    requestPath_.clear();
    emit busyChanged();
}

} // namespace quillaby
