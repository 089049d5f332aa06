// lookalike_pairs_bench TRUTH DIR [--level N]: every pair of pictures in DIR
// whose feature prints are within the look-alike distance, with the parts of
// their fine-signature difference, split into planted copies (same original
// by TRUTH, written by make_lookalikes.sh) and pairs of different pictures.
// Prints a table: for each part, the largest value among planted pairs and
// how many pairs of different pictures lie above it; then what the detail
// test of the look-alike search keeps.
#include "core/image/FeatureDistance.hpp"
#include "core/image/FineSignature.hpp"
#include "core/grouping/GroupBuilder.hpp"
#include "folders/FolderSearch.hpp"
#include "folders/SimilarFilesFinder.hpp"
#include "media/ImageFile.hpp"
#include "media/PhotoMeasure.hpp"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace quillaby;

namespace {

struct Measured {
    std::string name;
    std::vector<float> print;
    std::vector<std::uint8_t> fine;
};

struct Pair {
    bool planted;
    float distance;
    FineSignature::Difference diff;
    std::string a, b;
};

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: lookalike_pairs_bench TRUTH DIR [--level N]\n");
        return 2;
    }
    int level = 1;
    if (argc >= 5 && std::string(argv[3]) == "--level") {
        level = std::atoi(argv[4]);
    }
    std::map<std::string, std::string> origin;
    std::ifstream truth(argv[1]);
    for (std::string line; std::getline(truth, line);) {
        const auto tab = line.find('\t');
        origin[fs::path(line.substr(0, tab)).filename()] =
            fs::path(line.substr(tab + 1)).filename();
    }
    auto root = [&](const std::string& n) {
        const auto it = origin.find(n);
        return it == origin.end() ? n : it->second;
    };

    std::vector<fs::path> files;
    for (const auto& e : fs::recursive_directory_iterator(argv[2])) {
        if (e.is_regular_file()) {
            files.push_back(e.path());
        }
    }
    std::sort(files.begin(), files.end());
    std::vector<std::future<std::optional<Measured>>> jobs;
    for (const auto& f : files) {
        jobs.push_back(std::async(std::launch::deferred, [f]() -> std::optional<Measured> {
            auto picture = ImageFile::thumbnail(f, FolderSearch::kThumbnailSide);
            if (!picture) {
                return std::nullopt;
            }
            auto m = PhotoMeasure::measure(*picture, true);
            if (!m.print || !m.fine) {
                return std::nullopt;
            }
            return Measured{f.filename(), std::move(*m.print), std::move(*m.fine)};
        }));
    }
    std::vector<Measured> measured;
    for (auto& j : jobs) {
        if (auto m = j.get()) {
            measured.push_back(std::move(*m));
        }
    }
    const float threshold = GroupBuilder::kSimilarityLevels[GroupBuilder::level(level)];
    std::vector<Pair> pairs;
    for (std::size_t i = 0; i < measured.size(); ++i) {
        for (std::size_t j = i + 1; j < measured.size(); ++j) {
            const float d = featureDistance(measured[i].print, measured[j].print);
            if (d <= threshold) {
                pairs.push_back({root(measured[i].name) == root(measured[j].name), d,
                                 FineSignature::difference(measured[i].fine, measured[j].fine),
                                 measured[i].name, measured[j].name});
            }
        }
    }
    std::printf(
        "%zu pictures measured, %zu pairs within %.2f: %zd planted, %zd different\n",
        measured.size(), pairs.size(), threshold,
        std::count_if(pairs.begin(), pairs.end(), [](const Pair& p) { return p.planted; }),
        std::count_if(pairs.begin(), pairs.end(), [](const Pair& p) { return !p.planted; }));
    struct Part {
        const char* name;
        double (*get)(const Pair&);
    };
    const Part parts[] = {
        {"feature distance", [](const Pair& p) { return double(p.distance); }},
        {"detail mean", [](const Pair& p) { return p.diff.detailMean; }},
        {"detail bias", [](const Pair& p) { return p.diff.detailBias; }},
        {"detail tail", [](const Pair& p) { return p.diff.detailTail; }},
        {"colour mean", [](const Pair& p) { return p.diff.colourMean; }},
        {"colour tail", [](const Pair& p) { return p.diff.colourTail; }},
    };
    std::printf("%-18s %14s %14s %22s\n", "part", "planted max", "planted p99",
                "different above max");
    for (const auto& part : parts) {
        std::vector<double> planted;
        for (const auto& p : pairs) {
            if (p.planted) {
                planted.push_back(part.get(p));
            }
        }
        std::sort(planted.begin(), planted.end());
        const double max = planted.empty() ? 0 : planted.back();
        const double p99 = planted.empty() ? 0 : planted[planted.size() * 99 / 100];
        const auto above = std::count_if(pairs.begin(), pairs.end(), [&](const Pair& p) {
            return !p.planted && part.get(p) > max;
        });
        std::printf("%-18s %14.2f %14.2f %22zd\n", part.name, max, p99, above);
    }
    const auto kept = [&](bool planted) {
        return std::count_if(pairs.begin(), pairs.end(), [&](const Pair& p) {
            return p.planted == planted &&
                   p.diff.detailTail <= SimilarFilesFinder::kDetailTailLimit;
        });
    };
    std::printf("with the detail test (tail <= %.0f): planted pairs kept %zd, different kept %zd\n",
                SimilarFilesFinder::kDetailTailLimit, kept(true), kept(false));
    if (std::getenv("SHOW_PAIRS")) {
        for (const auto& p : pairs) {
            std::printf("%s %.3f dm %.1f db %.1f dt %.1f cm %.1f ct %.1f  %s %s\n",
                        p.planted ? "P" : "D", p.distance, p.diff.detailMean, p.diff.detailBias,
                        p.diff.detailTail, p.diff.colourMean, p.diff.colourTail, p.a.c_str(),
                        p.b.c_str());
        }
    }
    return 0;
}
