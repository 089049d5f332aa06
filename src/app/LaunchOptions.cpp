#include "app/LaunchOptions.hpp"

#include <QCoreApplication>

namespace quillaby {

namespace {

// What QGuiApplication (and Qt Quick Controls, -style) take from the command
// line on Linux, with or without a value.
const char* const kQtOptionsWithValue[] = {"platform",        "platformpluginpath",
                                           "platformtheme",   "plugin",
                                           "qwindowgeometry", "qwindowicon",
                                           "qwindowtitle",    "geometry",
                                           "title",           "icon",
                                           "display",         "name",
                                           "session",         "style",
                                           "qmljsdebugger",   "visual",
                                           "ncols",           "im",
                                           "inputstyle"};
const char* const kQtFlags[] = {"reverse", "nograb", "dograb", "sync", "cmap", "testability"};

} // namespace

LaunchOptions::LaunchOptions() {
    parser_.setApplicationDescription(QCoreApplication::translate(
        "LaunchOptions", "Frees space and tidies your photos, contacts and folders, offline."));
    // Qt's own options are single-dash words (-platform xcb).
    parser_.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser_.addHelpOption();
    parser_.addVersionOption();
    parser_.addPositionalArgument(
        QStringLiteral("folders"),
        QCoreApplication::translate("LaunchOptions",
                                    "Folders to search for identical files and look-alike "
                                    "images (paths or file URIs)."),
        QStringLiteral("[FOLDER…]"));
    for (const char* name : kQtOptionsWithValue) {
        QCommandLineOption option(QString::fromLatin1(name), QString(), QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser_.addOption(option);
    }
    for (const char* name : kQtFlags) {
        QCommandLineOption option(QString::fromLatin1(name));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser_.addOption(option);
    }
}

void LaunchOptions::parse(const QStringList& arguments) {
    if (!parser_.parse(arguments))
        ask_ = Ask::mistake;
    else if (parser_.isSet(QStringLiteral("help")) || parser_.isSet(QStringLiteral("help-all")))
        ask_ = Ask::help;
    else if (parser_.isSet(QStringLiteral("version")))
        ask_ = Ask::version;
    else
        ask_ = Ask::window;
}

} // namespace quillaby
