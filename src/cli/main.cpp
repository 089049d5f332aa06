// quillaby-cli: runs the app's scanner, builders and finders without a window
// and prints JSON. It never deletes.
//
// Every library a program links is loaded and relocated at each start, and
// Qt with the picture decoders, the address-book and the photo-library layers
// cost a run several times what jdupes takes for a whole small folder. So
// this program links only the search for identical files and runs `--version`
// and `folders --no-similar` itself; every other command line goes to the
// commands module (quillaby-cli-commands.so, installed in lib/<arch>/quillaby, found
// beside the program in a build tree), opened only then.
#include "Command.hpp"
#include "FoldersRun.hpp"

#include <climits>
#include <dlfcn.h>
#include <iostream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char* kModuleName = "quillaby-cli-commands.so";

// The folder this program was started from; empty when unknown.
std::string programFolder() {
    char path[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) {
        return {};
    }
    std::string folder(path, static_cast<std::size_t>(n));
    return folder.substr(0, folder.rfind('/'));
}

int runModule(int argc, char** argv) {
    const std::string folder = programFolder();
    std::string why = "not found";
    void* module = nullptr;
    for (const std::string& dir : {folder + "/" QUILLABY_CLI_MODULE_DIR, folder}) {
        const std::string path = dir + "/" + kModuleName;
        module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (module != nullptr) {
            break;
        }
        const char* error = ::dlerror();
        if (::access(path.c_str(), F_OK) == 0 && error != nullptr) {
            why = error;
        }
    }
    const auto entry = module != nullptr ? reinterpret_cast<quillaby::cli::ModuleEntry>(
                                               ::dlsym(module, quillaby::cli::kModuleEntry))
                                         : nullptr;
    if (entry == nullptr) {
        std::cerr << "quillaby-cli: cannot load " << kModuleName << ": "
                  << (module != nullptr ? "no entry point" : why) << "\n";
        return quillaby::cli::kExitFailed;
    }
    return entry(&argc, argv);
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && (args[0] == "--version" || args[0] == "-V")) {
        std::cout << "quillaby-cli " << QUILLABY_VERSION << "\n";
        return quillaby::cli::kExitOk;
    }
    if (!args.empty() && args[0] == "folders") {
        const int code = quillaby::cli::runFolders(
            std::vector<std::string>(args.begin() + 1, args.end()), nullptr);
        if (code != quillaby::cli::kNeedsModule) {
            return code;
        }
    }
    return runModule(argc, argv);
}
