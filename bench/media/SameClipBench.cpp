// same_clip_bench: how well copies of one video clip are found, and what
// the clip descriptor costs. Prints, never fails.
//   same_clip_bench SET
// SET is what make_same_clips.sh wrote: originals/NAME.mp4 and
// copies/NAME.KIND.EXT. Prints each copy's distance to its original, the
// closest pair of different clips, then at each similarity level the share
// of planted copies grouped with their original and the groups that join
// different clips; then the descriptor's cost per video minute beside a full
// decode by ffmpeg (one thread each).
#include "core/grouping/GroupBuilder.hpp"
#include "core/video/ClipMatch.hpp"
#include "library/index/VideoProbe.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <map>
#include <string>
#include <vector>

using namespace quillaby;
namespace fs = std::filesystem;

namespace {

struct Video {
    std::string name; // file name
    std::string clip; // the original's name: what it is a copy of
    std::string kind; // "original" or the copy's kind
    ClipDescriptor descriptor;
    double seconds = 0; // to make the descriptor
};

double clockSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Seconds ffmpeg takes to decode every frame of the file on one thread.
double fullDecode(const fs::path& file) {
    const std::string command = "ffmpeg -nostdin -v error -threads 1 -i '" + file.string() +
                                "' -map 0:v:0 -f null - 2>/dev/null";
    const double t = clockSeconds();
    if (std::system(command.c_str()) != 0) {
        return -1;
    }
    return clockSeconds() - t;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: same_clip_bench SET\n");
        return 2;
    }
    const fs::path set = argv[1];
    std::vector<Video> videos;
    std::vector<fs::path> files;
    for (const char* folder : {"originals", "copies"}) {
        std::vector<fs::path> in;
        for (const auto& e : fs::directory_iterator(set / folder)) {
            in.push_back(e.path());
        }
        std::sort(in.begin(), in.end());
        for (const auto& path : in) {
            Video v;
            v.name = path.filename().string();
            const auto stem = path.stem().string();
            const auto dot = stem.find('.');
            v.clip = stem.substr(0, dot);
            v.kind = dot == std::string::npos ? "original" : stem.substr(dot + 1);
            const double t = clockSeconds();
            auto d = VideoProbe::clip(path);
            v.seconds = clockSeconds() - t;
            if (!d) {
                std::printf("%-32s no descriptor\n", v.name.c_str());
                continue;
            }
            v.descriptor = std::move(*d);
            if (v.kind == "original") {
                std::printf("%-32s %.1f s long, descriptor in %.3f s\n", v.name.c_str(),
                            v.descriptor.duration, v.seconds);
            }
            videos.push_back(std::move(v));
            files.push_back(path);
        }
    }

    // Each copy against its original; every pair of different clips.
    std::map<std::string, const Video*> originals;
    for (const auto& v : videos) {
        if (v.kind == "original") {
            originals[v.clip] = &v;
        }
    }
    std::printf("copy                              distance to its original\n");
    float worstCopy = 0;
    for (const auto& v : videos) {
        if (v.kind == "original" || !originals.contains(v.clip)) {
            continue;
        }
        const float d = ClipMatch::distance(v.descriptor, originals[v.clip]->descriptor);
        worstCopy = std::max(worstCopy, d);
        std::printf("%-32s  %.3f\n", v.name.c_str(), d);
    }
    float closestOther = std::numeric_limits<float>::max();
    std::string closestPair;
    int comparable = 0;
    for (std::size_t a = 0; a < videos.size(); ++a) {
        for (std::size_t b = a + 1; b < videos.size(); ++b) {
            if (videos[a].clip == videos[b].clip) {
                continue;
            }
            const float d = ClipMatch::distance(videos[a].descriptor, videos[b].descriptor);
            if (d < std::numeric_limits<float>::max()) {
                ++comparable;
            }
            if (d < closestOther) {
                closestOther = d;
                closestPair = videos[a].name + " / " + videos[b].name;
            }
        }
    }
    std::printf("largest copy distance %.3f; closest different clips %.3f (%s; %d pairs of "
                "different clips close enough in length and aspect to compare)\n",
                worstCopy, closestOther, closestPair.c_str(), comparable);

    // Grouped as the photo library groups them.
    std::vector<MediaItem> items;
    Signatures sigs;
    for (const auto& v : videos) {
        MediaItem m;
        m.id = v.name;
        m.kind = MediaKind::video;
        m.duration = v.descriptor.duration;
        m.bytes = static_cast<std::int64_t>(
            fs::file_size(set / (v.kind == "original" ? "originals" : "copies") / v.name));
        items.push_back(m);
        sigs[v.name] = v.descriptor.encode();
    }
    for (int level = 0; level <= 2; ++level) {
        ScanSettings settings;
        settings.similarity = level;
        const auto results = GroupBuilder::build(items, sigs, {}, settings);
        const auto& groups = results.categories.at(Category::similar).groups;
        int found = 0, planted = 0, mixed = 0;
        std::map<std::string, std::string> groupOf;
        for (const auto& g : groups) {
            std::string clip;
            for (const auto& m : g.items) {
                groupOf[m.id] = g.id;
                const auto& v = *std::find_if(videos.begin(), videos.end(),
                                              [&](const Video& x) { return x.name == m.id; });
                if (clip.empty()) {
                    clip = v.clip;
                } else if (clip != v.clip) {
                    clip = "*";
                }
            }
            mixed += clip == "*" ? 1 : 0;
        }
        for (const auto& v : videos) {
            if (v.kind == "original" || !originals.contains(v.clip)) {
                continue;
            }
            ++planted;
            const auto g = groupOf.find(v.name);
            const auto o = groupOf.find(originals[v.clip]->name);
            found += g != groupOf.end() && o != groupOf.end() && g->second == o->second ? 1 : 0;
        }
        std::printf("level %d (%.2f): %d of %d planted copies with their original (%.1f %%), "
                    "%zu groups, %d joining different clips\n",
                    level, GroupBuilder::kSimilarityLevels[static_cast<std::size_t>(level)], found,
                    planted, 100.0 * found / std::max(1, planted), groups.size(), mixed);
    }

    // Cost per video minute.
    double descriptorSeconds = 0, decodeSeconds = 0, minutes = 0;
    for (std::size_t i = 0; i < videos.size(); ++i) {
        descriptorSeconds += videos[i].seconds;
        decodeSeconds += fullDecode(files[i]);
        minutes += videos[i].descriptor.duration / 60;
    }
    std::printf("%zu videos, %.1f minutes: descriptor %.3f s per video minute, full decode "
                "%.3f s per video minute (%.1f×)\n",
                videos.size(), minutes, descriptorSeconds / minutes, decodeSeconds / minutes,
                decodeSeconds / std::max(descriptorSeconds, 1e-9));
    return 0;
}
