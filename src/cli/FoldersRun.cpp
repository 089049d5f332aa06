// quillaby-cli folders DIR… [--no-similar] [--similarity N]
// [--keep-everything-in DIR]… [--ignore-kept-apart]: the folder search
// without a window. Prints the exact duplicates and similar images as JSON
// on one line; never moves anything to the Trash. Files below a folder given
// with --keep-everything-in (which is searched too) are always kept: listed
// under a group's "locked", never suggested. A file with further names
// (hard links) lists them under its group's "otherNames". The groups the user said are
// not the same in the window (kept-apart.json) stay apart unless
// --ignore-kept-apart; the CLI never changes that memory. What could not be read
// is listed under "skipped" ({"path", "reason"}) and told in "message". Paths are written with
// JsonText, so names holding bytes that are not UTF-8 stay exact (see
// folders/JsonText.hpp for how to turn them back into bytes).
#include "FoldersRun.hpp"

#include "Command.hpp"
#include "core/grouping/GroupBuilder.hpp"
#include "folders/JsonText.hpp"
#include "library/keptapart/KeptApartStore.hpp"

#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

namespace quillaby::cli {

namespace {

int usageError(const std::string& what) {
    std::cerr << "quillaby-cli folders: " << what << " (usage: quillaby-cli " << kFoldersUsage
              << ")\n";
    return kExitUsage;
}

// Empty when the folder can be listed; otherwise why not.
std::string unreadable(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) {
        return std::strerror(errno);
    }
    ::closedir(dir);
    return {};
}

void writeGroups(std::ostream& out, const std::vector<ItemGroup>& groups) {
    out << "{\"groups\": [";
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const auto& group = groups[g];
        out << (g ? ", " : "") << "{\"id\": " << JsonText::quoted(group.id) << ", \"items\": [";
        for (std::size_t i = 0; i < group.items.size(); ++i) {
            out << (i ? ", " : "") << JsonText::quoted(group.items[i].id);
        }
        out << "], \"keep\": [";
        bool first = true;
        for (const auto& k : group.keep) {
            out << (first ? "" : ", ") << JsonText::quoted(k);
            first = false;
        }
        out << "]";
        // A file's further names (hard links), which go to the Trash with it.
        first = true;
        for (const auto& item : group.items) {
            if (item.otherNames.empty()) {
                continue;
            }
            out << (first ? ", \"otherNames\": {" : ", ") << JsonText::quoted(item.id) << ": [";
            for (std::size_t n = 0; n < item.otherNames.size(); ++n) {
                out << (n ? ", " : "") << JsonText::quoted(item.otherNames[n]);
            }
            out << "]";
            first = false;
        }
        if (!first) {
            out << "}";
        }
        if (!group.locked.empty()) {
            out << ", \"locked\": [";
            first = true;
            for (const auto& k : group.locked) {
                out << (first ? "" : ", ") << JsonText::quoted(k);
                first = false;
            }
            out << "]";
        }
        out << "}";
    }
    out << "]}";
}

} // namespace

int runFolders(const std::vector<std::string>& args, const FoldersSimilar* support) {
    if (asksForHelp(args)) {
        printCommandUsage(std::cout, kFoldersUsage);
        return kExitOk;
    }
    bool similar = true;
    bool ignoreKeptApart = false;
    std::optional<int> level;
    std::vector<std::filesystem::path> folders;
    FolderSearch::Decisions decisions;
    bool optionsDone = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const auto& a = args[i];
        if (!optionsDone && a == "--") {
            optionsDone = true;
        } else if (!optionsDone && a == "--no-similar") {
            similar = false;
        } else if (!optionsDone && (a == "--similarity" || a.starts_with("--similarity="))) {
            std::string value;
            if (a == "--similarity") {
                if (++i == args.size()) {
                    return usageError("--similarity needs a value");
                }
                value = args[i];
            } else {
                value = a.substr(std::strlen("--similarity="));
            }
            if (value != "0" && value != "1" && value != "2") {
                return usageError("--similarity must be 0, 1 or 2, not '" + value + "'");
            }
            level = value[0] - '0';
        } else if (!optionsDone && a == "--ignore-kept-apart") {
            ignoreKeptApart = true;
        } else if (!optionsDone &&
                   (a == "--keep-everything-in" || a.starts_with("--keep-everything-in="))) {
            std::string value;
            if (a == "--keep-everything-in") {
                if (++i == args.size()) {
                    return usageError("--keep-everything-in needs a folder");
                }
                value = args[i];
            } else {
                value = a.substr(std::strlen("--keep-everything-in="));
            }
            if (const auto why = unreadable(value); !why.empty()) {
                std::cerr << "quillaby-cli folders: cannot read folder '" << value << "': " << why
                          << "\n";
                return kExitUsage;
            }
            const auto folder = std::filesystem::absolute(value);
            decisions.referenceFolders.push_back(folder);
            folders.push_back(folder); // searched too
        } else if (!optionsDone && a.starts_with("-") && a != "-") {
            return usageError("unknown option '" + a + "'");
        } else {
            if (const auto why = unreadable(a); !why.empty()) {
                std::cerr << "quillaby-cli folders: cannot read folder '" << a << "': " << why
                          << "\n";
                return kExitUsage;
            }
            folders.push_back(std::filesystem::absolute(a));
        }
    }
    if (folders.empty()) {
        return usageError("no folder given");
    }
    if (!ignoreKeptApart) {
        const auto store = newKeptApartFile(defaultKeptApartFile());
        for (const auto& g : groupsOf(*store, KeptApartStore::Scope::folders)) {
            decisions.keptApart.push_back(g.keys);
        }
    }
    FolderSearch::Output output;
    if (similar) {
        if (support == nullptr) {
            return kNeedsModule;
        }
        if (!level) {
            level = support->storedLevel(); // as the folders screen would use it
        }
        const float threshold = GroupBuilder::kSimilarityLevels[GroupBuilder::level(*level)];
        output = support->search(folders, threshold, decisions);
    } else {
        output = FolderSearch::findDuplicates(folders, {}, nullptr, decisions);
    }

    std::cout << "{\"filesChecked\": " << output.filesChecked << ", \"message\": ";
    if (output.tooManyImages && support != nullptr) {
        std::cout << JsonText::quoted(support->tooManyImagesMessage());
    } else if (!output.skipped.empty()) {
        std::cout << JsonText::quoted(skippedLine(output.skipped.size()) + ".");
    } else {
        std::cout << "null";
    }
    std::cout << ", \"skipped\": [";
    for (std::size_t i = 0; i < output.skipped.size(); ++i) {
        std::cout << (i ? ", " : "") << "{\"path\": " << JsonText::quoted(output.skipped[i].path)
                  << ", \"reason\": \"" << rawValue(output.skipped[i].reason) << "\"}";
    }
    std::cout << "]";
    std::cout << ", \"duplicates\": ";
    writeGroups(std::cout, output.duplicates);
    std::cout << ", \"similar\": ";
    writeGroups(std::cout, output.similar);
    std::cout << "}\n";
    std::cout.flush();
    if (!std::cout) {
        std::cerr << "quillaby-cli folders: cannot write the result: " << std::strerror(errno)
                  << "\n";
        return kExitFailed;
    }
    return kExitOk;
}

} // namespace quillaby::cli
