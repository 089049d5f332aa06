// Command: one subcommand of quillaby-cli. A command file of the commands
// module defines a static Command::Registration; the module's entry looks
// commands up by name.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace quillaby::cli {

// Exit codes shared by every command.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;
// Not an exit code: the command needs the commands module (see main.cpp).
inline constexpr int kNeedsModule = -1;

// The commands module's entry point, looked up by this name: runs the whole
// command line as quillaby-cli would (argc may be changed by Qt).
inline constexpr const char* kModuleEntry = "quillaby_cli_main";
using ModuleEntry = int (*)(int* argc, char** argv);

struct Command {
    std::string name;
    std::string usage; // one line, shown by `quillaby-cli --help`
    // Takes the arguments after the command name; returns the exit code.
    std::function<int(const std::vector<std::string>& args)> run;

    struct Registration {
        explicit Registration(Command c);
    };
};

const std::vector<Command>& commands();

// True when the arguments after a command's name ask for its usage: --help
// or -h before any "--".
inline bool asksForHelp(const std::vector<std::string>& args) {
    for (const auto& a : args) {
        if (a == "--") {
            return false;
        }
        if (a == "--help" || a == "-h") {
            return true;
        }
    }
    return false;
}

// What `quillaby-cli <command> --help` prints.
inline void printCommandUsage(std::ostream& out, const std::string& usage) {
    out << "usage: quillaby-cli " << usage << "\nSee quillaby-cli(1) for the details.\n";
}

} // namespace quillaby::cli
