// The folders command without Qt: reading its arguments, the search and its
// JSON. quillaby-cli runs it itself for identical files alone; the look-alike
// search needs what Similar brings (the app's settings, its texts and the
// picture decoders), which only the commands module links.
#pragma once

#include "folders/FolderSearch.hpp"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace quillaby::cli {

inline constexpr const char* kFoldersUsage =
    "folders DIR... [--no-similar] [--similarity 0|1|2] [--keep-everything-in DIR]... "
    "[--ignore-kept-apart]";

struct FoldersSimilar {
    // The similarity level the app's settings hold.
    std::function<int()> storedLevel;
    // The message shown when there were too many images to compare.
    std::function<std::string()> tooManyImagesMessage;
    // The whole search (FolderSearch::run with the look-alikes).
    std::function<FolderSearch::Output(const std::vector<std::filesystem::path>& folders,
                                       float threshold, const FolderSearch::Decisions& decisions)>
        search;
};

// Runs `folders` with the arguments after its name; returns the exit code.
// Without similar, a search that needs it returns kNeedsModule before doing
// or printing anything.
int runFolders(const std::vector<std::string>& args, const FoldersSimilar* similar);

} // namespace quillaby::cli
