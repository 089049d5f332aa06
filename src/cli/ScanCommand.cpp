// quillaby-cli scan --library DIR [--cache FILE] [--similarity N] [--blur N]
// [--large-video-mb N] [--items]: the photo scan without a window. Treats DIR
// as an allowed photo library, runs the app's scanner and category builder,
// never deletes, and prints one JSON object on stdout:
//   {"checked", "complete", "suggestedBytes", "categories": {…all eight…},
//    "skipped": [{"path", "reason"}…]}
// with groups as {"id", "items", "keep"} and flat categories as {"items"},
// identifiers being paths below DIR. --items adds every item's fields in
// library order ("date" in seconds since 1970, null when unknown).
// Names that are not UTF-8 are written as folders/JsonText.hpp describes
// (each stray byte as \u0000 and two hex digits).
//
// Settings default to the app's; flags override them without writing. The
// cache is the app's own when DIR is the app's library folder, otherwise one
// file per folder beside it (scan-cache-<hash>.json), so that scanning
// another folder never prunes the app's measurements. A --cache in a folder
// that does not exist, or naming something other than a regular file, is
// refused (exit 2) before anything is scanned; the folder is not created.
// A cache that cannot be written is an error too (exit 2, after the JSON).
// Groups the user said are not the same in the window (kept-apart.json
// beside the app's scan cache) stay apart here too, unless
// --ignore-kept-apart; the CLI never changes that memory.
#include "app/QtSettingsStore.hpp"
#include "Command.hpp"
#include "core/grouping/GroupBuilder.hpp"
#include "core/grouping/KeptApart.hpp"
#include "core/ScanSettings.hpp"
#include "folders/JsonText.hpp"
#include "library/FolderLibrary.hpp"
#include "library/IdentifierText.hpp"
#include "library/keptapart/KeptApartStore.hpp"
#include "library/prompts/InMemoryAccessPrompt.hpp"
#include "library/prompts/InMemoryConfirmPrompt.hpp"
#include "library/trash/InMemoryTrashCan.hpp"
#include "library/scan/PhotoScanner.hpp"
#include "library/scan/ScanCache.hpp"
#include "library/scan/ScanSkipped.hpp"

#include <atomic>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace quillaby::cli {

namespace {

namespace fs = std::filesystem;

constexpr const char* kUsage = "scan --library DIR [--cache FILE] [--similarity 0|1|2] "
                               "[--blur 0|1|2] [--large-video-mb N] [--items] "
                               "[--ignore-kept-apart]";

volatile std::sig_atomic_t gInterrupted = 0;
extern "C" void onInterrupt(int) {
    gInterrupted = 1;
}

int fail(const std::string& what) {
    std::cerr << "quillaby-cli scan: " << what << "\n";
    return kExitUsage;
}

std::optional<int> integer(const std::string& text) {
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

std::string number(double v) {
    return std::isfinite(v) ? nlohmann::json(v).dump() : "null";
}

// FNV-1a: stable across builds, unlike std::hash.
std::string folderKey(const std::string& path) {
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : path) {
        h = (h ^ c) * 1099511628211ull;
    }
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
    return buf;
}

void writeIDs(std::ostream& out, const std::vector<MediaItem>& items) {
    out << "[";
    for (std::size_t i = 0; i < items.size(); ++i) {
        out << (i ? ", " : "") << JsonText::quoted(items[i].id);
    }
    out << "]";
}

void writeCategory(std::ostream& out, const CategoryResult& result) {
    if (!result.grouped) {
        out << "{\"items\": ";
        writeIDs(out, result.items);
        out << "}";
        return;
    }
    out << "{\"groups\": [";
    for (std::size_t g = 0; g < result.groups.size(); ++g) {
        const auto& group = result.groups[g];
        out << (g ? ", " : "") << "{\"id\": " << JsonText::quoted(group.id) << ", \"items\": ";
        writeIDs(out, group.items);
        out << ", \"keep\": [";
        // keep in member order, so that the lists follow the result.
        bool first = true;
        for (const auto& item : group.items) {
            if (group.keep.contains(item.id)) {
                out << (first ? "" : ", ") << JsonText::quoted(item.id);
                first = false;
            }
        }
        out << "]}";
    }
    out << "]}";
}

void writeSkipped(std::ostream& out, const std::vector<SkippedFile>& skipped) {
    out << "[";
    for (std::size_t i = 0; i < skipped.size(); ++i) {
        out << (i ? ", " : "") << "{\"path\": " << JsonText::quoted(skipped[i].path)
            << ", \"reason\": \"" << rawValue(skipped[i].reason) << "\"}";
    }
    out << "]";
}

// Empty when the cache file can be written at path: its folder exists, and
// the path names a regular file or nothing. Otherwise the error to print.
std::string cacheProblem(const fs::path& path) {
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        return "the folder of the cache file '" + path.string() + "' does not exist";
    }
    if (::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        return "the cache file '" + path.string() + "' is not a regular file";
    }
    return {};
}

void writeItem(std::ostream& out, const MediaItem& m) {
    const auto optText = [](const std::optional<std::string>& s) {
        return s ? JsonText::quoted(*s) : std::string("null");
    };
    const auto flag = [](bool b) { return b ? "true" : "false"; };
    out << "{\"id\": " << JsonText::quoted(m.id) << ", \"kind\": \"" << rawValue(m.kind)
        << "\", \"bytes\": " << m.bytes
        << ", \"date\": " << (m.date ? number(secondsSince1970(*m.date)) : "null")
        << ", \"pixelWidth\": " << m.pixelWidth << ", \"pixelHeight\": " << m.pixelHeight
        << ", \"duration\": " << number(m.duration) << ", \"favorite\": " << flag(m.favorite)
        << ", \"sharpness\": " << number(m.sharpness) << ", \"contrast\": " << number(m.contrast)
        << ", \"isScreenshot\": " << flag(m.isScreenshot)
        << ", \"isScreenRecording\": " << flag(m.isScreenRecording)
        << ", \"isLive\": " << flag(m.isLive) << ", \"burstID\": " << optText(m.burstID)
        << ", \"burstPick\": " << flag(m.burstPick) << ", \"fileURL\": " << optText(m.fileURL)
        << ", \"sizeKnown\": " << flag(m.sizeKnown) << ", \"burstKey\": " << flag(m.burstKey)
        << "}";
}

struct Arguments {
    fs::path library;
    std::optional<fs::path> cache;
    std::optional<int> similarity, blur, largeVideoMB;
    bool items = false;
    bool ignoreKeptApart = false;
};

// Empty on success; otherwise the error to print.
std::string parse(const std::vector<std::string>& args, Arguments& a) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i], value;
        const bool isFlag = name == "--items" || name == "--ignore-kept-apart";
        const std::string bare = name.substr(0, name.find('='));
        if (bare.starts_with("--") && bare != "--library" && bare != "--cache" &&
            bare != "--similarity" && bare != "--blur" && bare != "--large-video-mb" && !isFlag) {
            return "unknown option '" + bare + "'";
        }
        if (const auto eq = name.find('='); name.starts_with("--") && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
        } else if (!isFlag) {
            if (i + 1 == args.size()) {
                return name.starts_with("--") ? name + " needs a value"
                                              : "unexpected argument '" + name + "'";
            }
            value = args[++i];
        }
        const auto level = [&](std::optional<int>& out, int lo, int hi) -> std::string {
            const auto v = integer(value);
            if (!v || *v < lo || *v > hi) {
                return name + " takes a whole number from " + std::to_string(lo) +
                       (hi < 1000000 ? " to " + std::to_string(hi) : " up") + ", not '" + value +
                       "'";
            }
            out = v;
            return {};
        };
        std::string error;
        if (name == "--library") {
            a.library = value;
        } else if (name == "--cache") {
            a.cache = fs::path(value);
        } else if (name == "--similarity") {
            error = level(a.similarity, 0, 2);
        } else if (name == "--blur") {
            error = level(a.blur, 0, 2);
        } else if (name == "--large-video-mb") {
            error = level(a.largeVideoMB, 1, 2000000000);
        } else if (name == "--ignore-kept-apart") {
            a.ignoreKeptApart = true;
        } else if (isFlag) {
            a.items = true;
        } else {
            error = "unknown option '" + name + "'";
        }
        if (!error.empty()) {
            return error;
        }
    }
    if (a.library.empty()) {
        return "--library DIR is required";
    }
    return {};
}

int run(const std::vector<std::string>& args) {
    Arguments a;
    if (const auto error = parse(args, a); !error.empty()) {
        return fail(error + " (usage: quillaby-cli " + kUsage + ")");
    }
    std::error_code ec;
    const fs::path root = fs::canonical(a.library, ec);
    DIR* dir = ec ? nullptr : ::opendir(root.c_str());
    if (dir == nullptr) {
        return fail("cannot read the library folder '" + a.library.string() +
                    "': " + (ec ? ec.message() : std::strerror(errno)));
    }
    ::closedir(dir);

    QtSettingsStore appSettings;
    ScanSettings settings = ScanSettings::load(appSettings);
    settings.similarity = a.similarity.value_or(settings.similarity);
    settings.blur = a.blur.value_or(settings.blur);
    settings.largeVideoMB = a.largeVideoMB.value_or(settings.largeVideoMB);

    fs::path cacheFile;
    if (a.cache) {
        cacheFile = *a.cache;
    } else {
        cacheFile = ScanCache::defaultURL();
        const auto appRoot = appSettings.text(FolderLibrary::kRootKey);
        const bool appLibrary =
            appRoot && fs::equivalent(IdentifierText::unescape(*appRoot), root, ec) && !ec;
        if (!appLibrary) {
            cacheFile.replace_filename("scan-cache-" + folderKey(root.string()) + ".json");
        }
    }

    // The folder is allowed as given: no prompt, nothing stored in the app's settings.
    auto librarySettings = newInMemorySettingsStore();
    librarySettings->setText(FolderLibrary::kRootKey, IdentifierText::escape(root.string()));
    librarySettings->setText(FolderLibrary::kAnswerKey, "allowed");
    InMemoryAccessPrompt accessPrompt;
    accessPrompt.refuse();
    InMemoryConfirmPrompt confirmPrompt;
    confirmPrompt.setAnswer(false); // never deletes
    InMemoryTrashCan trashCan;
    trashCan.failAll(Status::denied("quillaby-cli never deletes"));
    FolderLibrary library(*librarySettings, accessPrompt, confirmPrompt, trashCan);
    const auto access = photoAccess(library.authorizationStatus());
    if (access != PhotoAccess::full && access != PhotoAccess::limited) {
        return fail("cannot read the library folder '" + a.library.string() + "'");
    }

    if (const auto problem = cacheProblem(cacheFile); !problem.empty()) {
        return fail(problem);
    }

    std::signal(SIGINT, onInterrupt); // stop between batches, keeping what was measured
    const bool showProgress = ::isatty(STDERR_FILENO) == 1;
    ScanCache cache(cacheFile);
    PhotoScanner scanner(library, cache);
    const auto output = scanner.run([] { return gInterrupted != 0; },
                                    [&](const Progress& progress) {
                                        if (showProgress) {
                                            std::cerr << "\r" << progress.label() << std::flush;
                                        }
                                    });
    if (showProgress) {
        std::cerr << "\n";
    }
    auto prepared = GroupBuilder::prepare(output.items, output.sigs, output.near);
    if (!a.ignoreKeptApart) {
        const auto store = newKeptApartFile(defaultKeptApartFile());
        std::vector<std::vector<std::string>> keys;
        for (const auto& g : groupsOf(*store, KeptApartStore::Scope::photos)) {
            keys.push_back(g.keys);
        }
        GroupBuilder::keepApart(
            prepared, output.items,
            KeptApart::pairs(
                output.items,
                [&](const MediaItem& m) { return KeptApart::photoKey(m, output.sigs); }, keys));
    }
    const ScanResults results = GroupBuilder::build(output.items, prepared, settings);

    std::ostringstream out;
    out << "{\"checked\": " << results.checked
        << ", \"complete\": " << (output.complete ? "true" : "false")
        << ", \"suggestedBytes\": " << results.suggestedBytes() << ", \"categories\": {";
    for (std::size_t c = 0; c < kAllCategories.size(); ++c) {
        out << (c ? ", " : "") << "\"" << rawValue(kAllCategories[c]) << "\": ";
        writeCategory(out, results.result(kAllCategories[c]));
    }
    out << "}, \"skipped\": ";
    writeSkipped(out, ScanSkipped::of(library.skipped(), output.items, output.sigs));
    if (a.items) {
        out << ", \"items\": [";
        for (std::size_t i = 0; i < output.items.size(); ++i) {
            out << (i ? ", " : "");
            writeItem(out, output.items[i]);
        }
        out << "]";
    }
    out << "}\n";
    std::cout << out.str() << std::flush;
    if (cache.writeError() != 0) {
        return fail("cannot write the cache file '" + cacheFile.string() +
                    "': " + std::strerror(cache.writeError()));
    }
    if (!std::cout) {
        return fail("cannot write the result: " + std::string(std::strerror(errno)));
    }
    return kExitOk;
}

const Command::Registration registration{Command{"scan", kUsage, run}};

} // namespace

} // namespace quillaby::cli
