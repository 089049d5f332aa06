// media_descriptor_bench [CORPUS]: how well the image descriptor finds the
// same scene, on a labelled set built from real photographs.
//
// The set: every photograph of CORPUS/photos (one scene each), edited copies
// of each (crops of 5 and 15 %, exposure +-0.5 EV, JPEG re-compression, a
// 3 degree rotation, half size), frames 1.5 s apart from static-camera
// videos in CORPUS/videos, and known pairs among the photographs (stereo
// views, exposure pairs, consecutive frames). Pairs of one scene should join;
// pictures from different sources should not; other pairs (two chessboard
// poses, clips of one video far apart, two edited copies) are left out of
// the count.
//
// Prints precision and recall of the joined pairs at each similarity level,
// beside a 64-bit DCT perceptual hash at the usual Hamming thresholds, and
// the weights and scale that work best, for FeaturePrint's constants.
#include "core/image/FeatureDistance.hpp"
#include "media/FeaturePrint.hpp"
#include "media/ImageDecoder.hpp"
#include "PerceptualHash.hpp"
#include "VideoFrames.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <map>
#include <mutex>
#include <numeric>
#include <QBuffer>
#include <QImage>
#include <QTransform>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace quillaby;

namespace {

constexpr int kMeasureSide = 360; // the scanner's measuring picture
constexpr int kEditSource = 1024; // edits start from the photo at this size
const double kLevels[] = {0.35, 0.5, 0.56};
const int kHashThresholds[] = {4, 8, 10, 12};

struct Item {
    std::string name;
    std::string source;                      // pictures of different sources are unrelated
    std::string scene;                       // pictures of one scene should join
    std::string origin;                      // the file an edited copy was made from
    std::vector<float> edge, colour, layout; // unweighted parts of the descriptor
    std::vector<float> print;                // the descriptor as compiled
    std::uint64_t hash = 0;
    bool edit = false; // an edited copy, not a file of the corpus
};

enum class Label : std::uint8_t { unrelated, edited, reshot, ignored };

// Known pairs of one scene among the photographs: (first, second, scene).
struct Known {
    const char* a;
    const char* b;
};
const Known kKnownPairs[] = {
    {"opencv-doc/aloeL.jpg", "opencv-doc/aloeR.jpg"},
    {"opencv-doc/left.jpg", "opencv-doc/right.jpg"},
    {"opencv-doc/leuvenA.jpg", "opencv-doc/leuvenB.jpg"},
    {"opencv-doc/ela_original.jpg", "opencv-doc/ela_modified.jpg"},
    {"opencv-doc/basketball1.png", "opencv-doc/basketball2.png"},
    {"opencv-doc/rubberwhale1.png", "opencv-doc/rubberwhale2.png"},
    {"opencv-doc/graf1.png", "opencv-doc/graf3.png"},
    {"opencv-doc/aero1.jpg", "opencv-doc/aero3.jpg"},
    {"python3-skimage/motorcycle_left.png", "python3-skimage/motorcycle_right.png"},
};
// Photos that show one subject without being one scene: left out of each other's count.
const std::pair<const char*, const char*> kRelated[] = {
    {"opencv-doc/box.png", "opencv-doc/box_in_scene.png"},
    {"opencv-doc/text_defocus.jpg", "opencv-doc/text_motion.jpg"},
};
// Static-camera videos: frames 1.5 s apart are re-shots of one scene.
const char* kStaticVideos[] = {"vtest.avi", "tree.avi"};

QImage toQImage(const Picture& p) {
    QImage image(p.width, p.height,
                 p.format == Picture::Format::Grey8 ? QImage::Format_Grayscale8
                                                    : QImage::Format_RGBA8888);
    const int row = p.width * p.channels();
    for (int y = 0; y < p.height; ++y) {
        std::copy_n(p.pixels.data() + static_cast<std::size_t>(y) * row, row, image.scanLine(y));
    }
    return image.convertToFormat(QImage::Format_RGBA8888);
}

QImage cropped(const QImage& image, double left, double top, double right, double bottom) {
    const int x = static_cast<int>(image.width() * left),
              y = static_cast<int>(image.height() * top);
    return image.copy(x, y, static_cast<int>(image.width() * (1 - left - right)),
                      static_cast<int>(image.height() * (1 - top - bottom)));
}

QImage exposed(QImage image, double ev) {
    const double gain = std::pow(2.0, ev);
    std::array<std::uint8_t, 256> lut{};
    for (int v = 0; v < 256; ++v) {
        const double linear = std::pow(v / 255.0, 2.2) * gain;
        lut[static_cast<std::size_t>(v)] =
            static_cast<std::uint8_t>(std::lround(255 * std::pow(std::min(1.0, linear), 1 / 2.2)));
    }
    for (int y = 0; y < image.height(); ++y) {
        std::uint8_t* px = image.scanLine(y);
        for (int x = 0; x < image.width(); ++x, px += 4) {
            px[0] = lut[px[0]];
            px[1] = lut[px[1]];
            px[2] = lut[px[2]];
        }
    }
    return image;
}

std::map<std::string, QImage> edits(const QImage& image) {
    std::map<std::string, QImage> out;
    out["crop5"] = cropped(image, 0.05, 0, 0, 0);
    out["crop15"] = cropped(image, 0.08, 0.07, 0, 0);
    out["ev+0.5"] = exposed(image, 0.5);
    out["ev-0.5"] = exposed(image, -0.5);
    out["jpeg35"] = image; // re-compressed below
    const QImage turned = image.transformed(QTransform().rotate(3), Qt::SmoothTransformation);
    out["rot3"] = cropped(turned, 0.06, 0.06, 0.06, 0.06);
    out["half"] = image.scaled(image.width() / 2, image.height() / 2, Qt::IgnoreAspectRatio,
                               Qt::SmoothTransformation);
    return out;
}

std::optional<Item> describe(const Picture& p, std::string name, std::string source,
                             std::string scene, std::string origin) {
    const auto parts = FeaturePrint::make(p, {1, 1, 1, 1});
    const auto print = FeaturePrint::make(p);
    const auto hash = bench::perceptualHash(p);
    if (!parts || !print || !hash) {
        return std::nullopt;
    }
    Item item{std::move(name),
              std::move(source),
              std::move(scene),
              std::move(origin),
              {},
              {},
              {},
              *print,
              *hash};
    item.edge.assign(parts->begin(), parts->begin() + FeaturePrint::kEdgeLength);
    const auto colourEnd = parts->begin() + FeaturePrint::kEdgeLength + FeaturePrint::kColourLength;
    item.colour.assign(parts->begin() + FeaturePrint::kEdgeLength, colourEnd);
    item.layout.assign(colourEnd, parts->end());
    return item;
}

// The photo, then its edited copies, each written as a JPEG and decoded as
// the scanner would.
std::vector<Item> photoItems(const fs::path& file, const std::string& id, const std::string& scene,
                             const std::string& source, const fs::path& temp) {
    std::vector<Item> out;
    const auto measured = decodeImage(file, kMeasureSide, {.allowEmbeddedPreview = true});
    const auto large = decodeImage(file, kEditSource);
    if (!measured || !large) {
        return out;
    }
    if (auto item = describe(*measured, id, source, scene, id)) {
        out.push_back(std::move(*item));
    }
    std::string stem = id;
    std::replace(stem.begin(), stem.end(), '/', '_');
    for (const auto& [edit, image] : edits(toQImage(*large))) {
        const fs::path path = temp / (stem + "." + edit + ".jpg");
        image.save(QString::fromStdString(path.string()), "jpg", edit == "jpeg35" ? 35 : 90);
        if (const auto copy = decodeImage(path, kMeasureSide, {.allowEmbeddedPreview = true})) {
            if (auto item = describe(*copy, id + " " + edit, source, scene, id)) {
                item->edit = true;
                out.push_back(std::move(*item));
            }
        }
        fs::remove(path);
    }
    return out;
}

float squared(const std::vector<float>& a, const std::vector<float>& b) {
    float sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        sum += (a[i] - b[i]) * (a[i] - b[i]);
    }
    return sum;
}

struct Pairs {
    std::vector<float> edge2, colour2, layout2, compiled;
    std::vector<int> hamming;
    std::vector<Label> labels;
    std::vector<std::uint32_t> first, second; // item indices
};

struct Score {
    double precision = 0, recallEdited = 0, recallReshot = 0, recall = 0;
};

template <typename Joined> Score score(const Pairs& pairs, Joined joined) {
    std::size_t tp[3] = {}, positives[3] = {}, fp = 0;
    for (std::size_t i = 0; i < pairs.labels.size(); ++i) {
        const Label l = pairs.labels[i];
        const bool j = joined(i);
        if (l == Label::unrelated) {
            fp += j;
        } else {
            const auto k = static_cast<std::size_t>(l);
            ++positives[k];
            tp[k] += j;
        }
    }
    const std::size_t tps = tp[1] + tp[2];
    const auto ratio = [](std::size_t a, std::size_t b) {
        return b ? static_cast<double>(a) / b : 0.0;
    };
    return {ratio(tps, tps + fp), ratio(tp[1], positives[1]), ratio(tp[2], positives[2]),
            ratio(tps, positives[1] + positives[2])};
}

struct Weights {
    float edge = 1, colour = 1, layout = 1;
};

float unscaled(const Pairs& pairs, std::size_t i, const Weights& w) {
    return std::sqrt(w.edge * w.edge * pairs.edge2[i] + w.colour * w.colour * pairs.colour2[i] +
                     w.layout * w.layout * pairs.layout2[i]);
}

float medianUnrelated(const Pairs& pairs, const Weights& w) {
    std::vector<float> d;
    for (std::size_t i = 0; i < pairs.labels.size(); ++i) {
        if (pairs.labels[i] == Label::unrelated) {
            d.push_back(unscaled(pairs, i, w));
        }
    }
    std::nth_element(d.begin(), d.begin() + static_cast<long>(d.size() / 2), d.end());
    return d[d.size() / 2];
}

void printScore(const char* what, double level, const Score& s) {
    std::printf("  %-26s %6.2f   %9.3f   %14.3f   %15.3f   %10.3f\n", what, level, s.precision,
                s.recallEdited, s.recallReshot, s.recall);
}

} // namespace

int main(int argc, char** argv) {
    const char* env = std::getenv("QUILLABY_CORPUS");
    const fs::path corpus = argc > 1 ? fs::path(argv[1]) : env ? fs::path(env) : fs::path();
    if (corpus.empty() || !fs::exists(corpus / "photos/MANIFEST.tsv")) {
        std::fprintf(
            stderr,
            "media_descriptor_bench: corpus not found%s%s.\n"
            "Pass the corpus folder (the one holding photos/ and videos/) as the argument\n"
            "or set QUILLABY_CORPUS, e.g. QUILLABY_CORPUS=/work/shared/corpus.\n",
            corpus.empty() ? "" : " at ", corpus.string().c_str());
        return 2;
    }
    const fs::path temp =
        fs::temp_directory_path() / ("quillaby-descriptor-bench-" + std::to_string(::getpid()));
    fs::create_directories(temp);

    // Photos listed in the manifest, with their scene and source labels.
    std::map<std::string, std::string> sceneOf, sourceOf;
    for (const Known& k : kKnownPairs) {
        sceneOf[k.a] = sceneOf[k.b] = sourceOf[k.a] = sourceOf[k.b] = std::string(k.a) + "+" + k.b;
    }
    for (const auto& [a, b] : kRelated) {
        sourceOf[a] = sourceOf[b] = std::string(a) + "+" + b;
    }
    std::vector<std::string> photos;
    std::ifstream manifest(corpus / "photos/MANIFEST.tsv");
    std::string line;
    std::getline(manifest, line); // header
    while (std::getline(manifest, line)) {
        std::vector<std::string> cols;
        std::size_t start = 0;
        for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos;
             start = tab + 1) {
            cols.push_back(line.substr(start, tab - start));
        }
        cols.push_back(line.substr(start));
        if (cols.size() >= 4) {
            photos.push_back(cols[3]);
        }
    }
    // Stereo calibration shots: left/right of one pose are one scene; two
    // poses of the board are neither alike nor unrelated.
    for (const std::string& id : photos) {
        const auto slash = id.find('/');
        const std::string file = id.substr(slash + 1);
        if ((file.rfind("left", 0) == 0 || file.rfind("right", 0) == 0) && file.size() > 6 &&
            std::isdigit(static_cast<unsigned char>(file[file.size() - 5]))) {
            sourceOf[id] = "chessboard";
            sceneOf[id] = "chessboard " + file.substr(file.size() - 6, 2);
        }
    }

    std::vector<Item> items;
    std::mutex lock;
    std::vector<std::future<void>> work;
    const std::size_t threads = 2;
    for (std::size_t t = 0; t < threads; ++t) {
        work.push_back(std::async(std::launch::async, [&, t] {
            for (std::size_t i = t; i < photos.size(); i += threads) {
                const std::string& id = photos[i];
                const std::string scene = sceneOf.count(id) ? sceneOf[id] : id;
                const std::string source = sourceOf.count(id) ? sourceOf[id] : scene;
                auto made = photoItems(corpus / "photos" / id, id, scene, source, temp);
                std::lock_guard guard(lock);
                std::move(made.begin(), made.end(), std::back_inserter(items));
            }
        }));
    }
    for (auto& w : work) {
        w.get();
    }
    std::size_t frames = 0;
    for (const char* video : kStaticVideos) {
        const fs::path path = corpus / "videos" / video;
        const double duration = bench::durationOf(path);
        for (double t0 = 0.5; t0 + 3.2 < duration; t0 += 20) {
            const auto pictures = bench::framesAt(path, {t0, t0 + 1.5, t0 + 3.0}, kMeasureSide);
            for (std::size_t k = 0; k < pictures.size(); ++k) {
                const std::string clip =
                    std::string(video) + " @" + std::to_string(static_cast<int>(t0)) + "s";
                if (auto item = describe(pictures[k], clip + " #" + std::to_string(k), video, clip,
                                         clip + " #" + std::to_string(k))) {
                    items.push_back(std::move(*item));
                    ++frames;
                }
            }
        }
    }
    fs::remove_all(temp);

    Pairs pairs;
    std::size_t counts[4] = {};
    for (std::size_t i = 0; i < items.size(); ++i) {
        for (std::size_t j = i + 1; j < items.size(); ++j) {
            const Item &a = items[i], &b = items[j];
            Label l = Label::ignored;
            if (a.edit && b.edit) {
                // A library holds a photo and an edited copy of it, not two
                // edits of every photo: compare edits with originals only.
                l = Label::ignored;
            } else if (a.scene == b.scene) {
                l = a.origin == b.origin || a.name.rfind(b.origin, 0) == 0 ||
                            b.name.rfind(a.origin, 0) == 0
                        ? Label::edited
                        : Label::reshot;
            } else if (a.source != b.source) {
                l = Label::unrelated;
            }
            ++counts[static_cast<std::size_t>(l)];
            if (l == Label::ignored) {
                continue;
            }
            pairs.labels.push_back(l);
            pairs.first.push_back(static_cast<std::uint32_t>(i));
            pairs.second.push_back(static_cast<std::uint32_t>(j));
            pairs.edge2.push_back(squared(a.edge, b.edge));
            pairs.colour2.push_back(squared(a.colour, b.colour));
            pairs.layout2.push_back(squared(a.layout, b.layout));
            pairs.compiled.push_back(featureDistance(a.print, b.print));
            pairs.hamming.push_back(bench::hammingDistance(a.hash, b.hash));
        }
    }
    std::printf("labelled set from %s: %zu pictures (%zu photos listed, %zu video frames)\n",
                corpus.c_str(), items.size(), photos.size(), frames);
    std::printf("pairs: %zu edited-copy, %zu re-shot, %zu unrelated, %zu left out\n\n", counts[1],
                counts[2], counts[0], counts[3]);

    const FeaturePrint::Tuning compiled = FeaturePrint::defaultTuning();
    std::printf("descriptor as compiled (weights: edges %.3f, colour %.3f, layout %.3f; scale "
                "%.3f): median "
                "unrelated "
                "distance %.3f\n",
                compiled.edgeWeight, compiled.colourWeight, compiled.layoutWeight, compiled.scale,
                compiled.scale * medianUnrelated(pairs, {compiled.edgeWeight, compiled.colourWeight,
                                                         compiled.layoutWeight}));
    std::printf("  %-26s %6s   %9s   %14s   %15s   %10s\n", "method", "level", "precision",
                "recall(edited)", "recall(re-shot)", "recall(all)");
    for (const double level : kLevels) {
        printScore("descriptor", level,
                   score(pairs, [&](std::size_t i) { return pairs.compiled[i] <= level; }));
    }
    for (const int bits : kHashThresholds) {
        printScore("pHash (Hamming bits)", bits,
                   score(pairs, [&](std::size_t i) { return pairs.hamming[i] <= bits; }));
    }

    // Weights of colour and layout against edges, each setting scaled so the
    // median unrelated pair is 1.0; the best recall with precision >= 0.95.
    std::printf("\ntuning (edge weight 1, scale sets the median unrelated distance to 1.0), at "
                "level 0.5:\n");
    std::printf("  %-9s %-9s %8s %9s %9s %15s %15s\n", "colour w.", "layout w.", "scale",
                "precision", "recall", "recall(edited)", "recall(re-shot)");
    Weights best;
    float bestScale = 1;
    double bestRecall = -1;
    for (const float colour : {0.75F, 1.0F, 1.25F, 1.375F, 1.5F, 2.0F}) {
        for (const float layout : {0.0F, 0.25F, 0.375F, 0.5F, 0.625F, 0.75F, 1.0F}) {
            const Weights w{1, colour, layout};
            const float scale = 1 / medianUnrelated(pairs, w);
            const Score s =
                score(pairs, [&](std::size_t i) { return scale * unscaled(pairs, i, w) <= 0.5; });
            std::printf("  %-9.3f %-9.3f %8.3f %9.3f %9.3f %15.3f %15.3f\n", colour, layout, scale,
                        s.precision, s.recall, s.recallEdited, s.recallReshot);
            if (s.precision >= 0.95 && s.recall > bestRecall) {
                bestRecall = s.recall;
                best = w;
                bestScale = scale;
            }
        }
    }
    if (std::getenv("QUILLABY_BENCH_VERBOSE")) {
        // The closest unrelated pairs and the farthest pairs of one scene, as compiled.
        std::vector<std::size_t> order(pairs.labels.size());
        std::iota(order.begin(), order.end(), 0);
        std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return pairs.compiled[a] < pairs.compiled[b];
        });
        std::printf("\nclosest unrelated pairs:\n");
        int shown = 0;
        for (std::size_t k = 0; k < order.size() && shown < 25; ++k) {
            const std::size_t i = order[k];
            if (pairs.labels[i] == Label::unrelated) {
                std::printf("  %.3f  %s | %s\n", pairs.compiled[i],
                            items[pairs.first[i]].name.c_str(),
                            items[pairs.second[i]].name.c_str());
                ++shown;
            }
        }
        std::printf("farthest pairs of one scene:\n");
        shown = 0;
        for (std::size_t k = order.size(); k-- > 0 && shown < 25;) {
            const std::size_t i = order[k];
            if (pairs.labels[i] != Label::unrelated) {
                std::printf("  %.3f  %s | %s\n", pairs.compiled[i],
                            items[pairs.first[i]].name.c_str(),
                            items[pairs.second[i]].name.c_str());
                ++shown;
            }
        }
    }
    if (bestRecall >= 0) {
        std::printf(
            "\nbest with precision >= 0.95 at 0.5: edges 1, colour %.2f, layout %.2f, scale %.3f\n",
            best.colour, best.layout, bestScale);
    } else {
        std::printf("\nno weighting reaches precision 0.95 at level 0.5\n");
    }
    return 0;
}
