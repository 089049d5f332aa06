// Command: one subcommand of quillaby-cli. A command file defines a static
// Command::Registration; main() looks commands up by name.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace quillaby::cli {

// Exit codes shared by every command.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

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

} // namespace quillaby::cli
