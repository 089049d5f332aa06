// LaunchOptions: the window program's command line, read before anything
// needs a display: --help and --version are answered and an unknown option
// is reported (exit status 2) without one. The options Qt's GUI
// application takes itself (-platform, -style, -display…) are accepted and
// left to it; the arguments are folders (paths or file URIs, as a launcher
// entry's %U passes them) to search for duplicates.
#pragma once

#include <QCommandLineParser>
#include <QStringList>

namespace quillaby {

class LaunchOptions {
public:
    enum class Ask { window, help, version, mistake };

    LaunchOptions();

    // Reads the arguments (the program's name first).
    void parse(const QStringList& arguments);

    Ask ask() const { return ask_; }
    // What is wrong with the command line, for Ask::mistake.
    QString error() const { return parser_.errorText(); }
    // The folders and file URIs given, as given.
    QStringList locations() const { return parser_.positionalArguments(); }
    // Prints the usage or the version and ends the program with status 0;
    // needs a QCoreApplication.
    [[noreturn]] void showHelp() { parser_.showHelp(0); }
    [[noreturn]] void showVersion() { parser_.showVersion(); }

private:
    QCommandLineParser parser_;
    Ask ask_ = Ask::window;
};

} // namespace quillaby
