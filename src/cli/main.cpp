// quillaby-cli: runs the app's scanner, builders and finders without a window
// and prints JSON. It never deletes.
#include "Command.hpp"

#include <QCoreApplication>

#include <algorithm>
#include <iostream>

namespace quillaby::cli {

namespace {
std::vector<Command>& registry() {
    static std::vector<Command> all;
    return all;
}
} // namespace

Command::Registration::Registration(Command c) { registry().push_back(std::move(c)); }

const std::vector<Command>& commands() { return registry(); }

} // namespace quillaby::cli

namespace {

void printUsage(std::ostream& out) {
    out << "usage: quillaby-cli <command> [arguments]\n";
    auto all = quillaby::cli::commands();
    std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    for (const auto& c : all) {
        out << "  " << c.usage << "\n";
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName("Quillaby");
    QCoreApplication::setApplicationName("Quillaby");

    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty() || args[0] == "--help" || args[0] == "-h") {
        printUsage(args.empty() ? std::cerr : std::cout);
        return args.empty() ? quillaby::cli::kExitUsage : quillaby::cli::kExitOk;
    }
    for (const auto& c : quillaby::cli::commands()) {
        if (c.name == args[0]) {
            return c.run(std::vector<std::string>(args.begin() + 1, args.end()));
        }
    }
    std::cerr << "quillaby-cli: unknown command '" << args[0] << "'\n";
    printUsage(std::cerr);
    return quillaby::cli::kExitUsage;
}
