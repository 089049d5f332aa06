// folders_bench DIR [--similar]: times the folder search in-process, three
// runs after one warm-up, and prints the median of each step with what it
// found. Prints figures only; never fails on a slow result.
#include "folders/FolderSearch.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

using namespace quillaby;

namespace {

double secondsSince(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: folders_bench DIR [--similar]\n");
        return 2;
    }
    const std::vector<std::filesystem::path> folders{argv[1]};
    const bool similar = argc > 2 && std::strcmp(argv[2], "--similar") == 0;
    std::vector<double> listing, grouping, whole;
    std::size_t files = 0, groups = 0, members = 0, similarGroups = 0, similarMembers = 0;
    for (int run = 0; run < 4; ++run) {
        auto t0 = std::chrono::steady_clock::now();
        const auto entries = FileDuplicateFinder::listFiles(folders, nullptr);
        const double l = secondsSince(t0);
        t0 = std::chrono::steady_clock::now();
        const auto found = FileDuplicateFinder::duplicateGroups(entries, nullptr, nullptr);
        const double g = secondsSince(t0);
        files = entries.size();
        groups = found.size();
        members = 0;
        for (const auto& f : found) {
            members += f.size();
        }
        double w = 0;
        if (similar) {
            t0 = std::chrono::steady_clock::now();
            const auto out = FolderSearch::run(folders, true, 0.5f, {});
            w = secondsSince(t0);
            similarGroups = out.similar.size();
            similarMembers = 0;
            for (const auto& s : out.similar) {
                similarMembers += s.items.size();
            }
        }
        if (run > 0) { // the first run warms the cache
            listing.push_back(l);
            grouping.push_back(g);
            whole.push_back(w);
        }
    }
    std::printf("in-process: list %.3f s + exact duplicates %.3f s = %.3f s (median of 3); "
                "%zu files, %zu groups, %zu files in groups\n",
                median(listing), median(grouping), median(listing) + median(grouping), files,
                groups, members);
    if (similar) {
        std::printf("in-process: whole search with similar images (level 1, 0.5) %.3f s; "
                    "%zu similar groups, %zu images in them\n",
                    median(whole), similarGroups, similarMembers);
    }
    return 0;
}
