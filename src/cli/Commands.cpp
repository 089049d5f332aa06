// The commands module of quillaby-cli: every command, with Qt and the
// layers they need. The program itself (main.cpp) loads it for any command
// line it does not run alone.
#include "Command.hpp"

#include <algorithm>
#include <iostream>
#include "app/Translations.hpp"

#include <QCoreApplication>
#include <type_traits>

namespace quillaby::cli {

namespace {
std::vector<Command>& registry() {
    static std::vector<Command> all;
    return all;
}
} // namespace

Command::Registration::Registration(Command c) {
    registry().push_back(std::move(c));
}

const std::vector<Command>& commands() {
    return registry();
}

} // namespace quillaby::cli

namespace {

void printUsage(std::ostream& out) {
    out << "usage: quillaby-cli <command> [arguments]\n"
           "       quillaby-cli --help | -h | --version | -V\n"
           "       quillaby-cli <command> --help\n"
           "Finds duplicate photos, contacts and files without a window and prints JSON.\n"
           "Nothing is deleted; contacts are merged only with --yes.\n\n"
           "commands:\n";
    auto all = quillaby::cli::commands();
    std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    for (const auto& c : all) {
        out << "  " << c.usage << "\n";
    }
    out << "\nExit status: 0 on success, 1 when the work failed, 2 on bad arguments.\n"
           "See quillaby-cli(1) for the details.\n";
}

} // namespace

extern "C" __attribute__((visibility("default"))) int quillaby_cli_main(int* argcp, char** argv) {
    static_assert(std::is_same_v<decltype(&quillaby_cli_main), quillaby::cli::ModuleEntry>);
    int& argc = *argcp;
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName("Quillaby");
    QCoreApplication::setApplicationName("Quillaby");
    // Messages (stderr) in the user's language, counted texts in English too.
    quillaby::Translations::install(app);

    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty() || args[0] == "--help" || args[0] == "-h") {
        printUsage(args.empty() ? std::cerr : std::cout);
        return args.empty() ? quillaby::cli::kExitUsage : quillaby::cli::kExitOk;
    }
    for (const auto& c : quillaby::cli::commands()) {
        if (c.name == args[0]) {
            const std::vector<std::string> rest(args.begin() + 1, args.end());
            if (quillaby::cli::asksForHelp(rest)) {
                quillaby::cli::printCommandUsage(std::cout, c.usage);
                return quillaby::cli::kExitOk;
            }
            return c.run(rest);
        }
    }
    std::cerr << "quillaby-cli: unknown command '" << args[0] << "'\n";
    printUsage(std::cerr);
    return quillaby::cli::kExitUsage;
}
