// media_copies_bench [CORPUS] [--limit N] [--dump FILE]: which pairs of real photographs
// are called exact duplicates, and which copy a similar group keeps.
//
// Every photograph of CORPUS/photos and of the project's tests/data (at most
// 1600 px, like the photo of the report that started this) is saved as a
// JPEG at quality 95, the original. Then, each written to a file and decoded
// as the scanner does (360 px, embedded previews allowed):
//   stored copies, which must be exact: re-encodes at JPEG 60…100, a PNG of
//   the same pixels, a metadata-only copy, a copy stored turned with an
//   orientation flag, and two exports of one photo at the same size made
//   with different resamplers;
//   edits at the same size, which must not be: grey, warmer colours, more
//   saturation, brighter, blur, sharpening, a caption, a drawing, a crop
//   resized back, a mirror.
// Table 1 counts, per kind, the pairs that the 16 x 16 grey signature alone
// calls exact and those that the grey signature and the fine signature both
// do, with the spread of each part of the fine difference.
//
// Table 2 forms two-member groups of the original and a copy of it
// (downscaled, recompressed, blurred, cropped) and counts how often each keep
// rule keeps the original.
#include "core/grouping/BestPicker.hpp"
#include "core/image/FineSignature.hpp"
#include "core/image/ImageMath.hpp"
#include "media/ImageDecoder.hpp"
#include "media/PhotoMeasure.hpp"
#include "support/PhotoEdits.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <QBuffer>
#include <QColor>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace quillaby;
// The edits the tests make, made the same way here.
using quillaby::testing::saveImage;
using quillaby::testing::toQImage;
using namespace quillaby::testing::edits;

namespace {

constexpr int kMeasureSide = 360; // the scanner's measuring picture
constexpr int kMasterSide = 1600; // photos are edited at most at this size
constexpr int kGreySide = 256;
constexpr long kGreyLimit = 640; // the grey signature's tolerance: 2.5 per byte

// Area-average shrink, a resampler other than Qt's.
QImage boxShrunk(const QImage& image, int w, int h) {
    Picture p{image.width(), image.height(), Picture::Format::Rgba8, {}};
    p.pixels.resize(static_cast<std::size_t>(image.width()) * image.height() * 4);
    for (int y = 0; y < image.height(); ++y) {
        std::copy_n(image.constScanLine(y), image.width() * 4,
                    p.pixels.data() + static_cast<std::size_t>(y) * image.width() * 4);
    }
    // One channel at a time through the grey drawing of a one-channel picture.
    QImage out(w, h, QImage::Format_RGBA8888);
    for (int c = 0; c < 3; ++c) {
        Picture one{p.width, p.height, Picture::Format::Grey8, {}};
        one.pixels.resize(static_cast<std::size_t>(p.width) * p.height);
        for (std::size_t i = 0; i < one.pixels.size(); ++i) {
            one.pixels[i] = p.pixels[i * 4 + static_cast<std::size_t>(c)];
        }
        const auto g = ImageMath::grey(one, w, h);
        for (int y = 0; y < h; ++y) {
            std::uint8_t* px = out.scanLine(y);
            for (int x = 0; x < w; ++x) {
                px[x * 4 + c] = g->bytes[static_cast<std::size_t>(y) * w + x];
                px[x * 4 + 3] = 255;
            }
        }
    }
    return out;
}

QImage captioned(QImage image) {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font("DejaVu Sans");
    font.setPixelSize(std::max(10, image.height() / 12));
    font.setBold(true);
    QPainterPath path;
    path.addText(image.width() * 0.05, image.height() * 0.92, font, "Summer 2024, with Anna");
    painter.setPen(QPen(Qt::black, std::max(1.0, image.height() / 300.0)));
    painter.setBrush(Qt::white);
    painter.drawPath(path);
    return image;
}

// The JPEG file with an APP1 Exif segment (one tag) and a comment after SOI.
bool withMetadata(const fs::path& from, const fs::path& to, std::uint16_t tag, std::uint16_t type,
                  const std::string& value, const std::string& comment) {
    std::ifstream in(from, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    if (bytes.size() < 4 || static_cast<unsigned char>(bytes[0]) != 0xFF) {
        return false;
    }
    std::string tiff = std::string("MM\0*\0\0\0\x08", 8);
    tiff += std::string("\0\x01", 2);
    tiff += static_cast<char>(tag >> 8);
    tiff += static_cast<char>(tag & 0xFF);
    tiff += static_cast<char>(type >> 8);
    tiff += static_cast<char>(type & 0xFF);
    const std::uint32_t count = type == 3 ? 1 : static_cast<std::uint32_t>(value.size() + 1);
    for (int s = 24; s >= 0; s -= 8) {
        tiff += static_cast<char>((count >> s) & 0xFF);
    }
    std::string data;
    if (type == 3) {
        data = value + std::string(4 - value.size(), '\0');
    } else {
        const std::uint32_t offset = 8 + 2 + 12 + 4;
        for (int s = 24; s >= 0; s -= 8) {
            tiff += static_cast<char>((offset >> s) & 0xFF);
        }
    }
    tiff += data;
    tiff += std::string(4, '\0'); // no next IFD
    if (type != 3) {
        tiff += value + '\0';
    }
    const std::string exif = std::string("Exif\0\0", 6) + tiff;
    const auto segment = [](unsigned char marker, const std::string& body) {
        const std::size_t len = body.size() + 2;
        return std::string{'\xFF', static_cast<char>(marker), static_cast<char>(len >> 8),
                           static_cast<char>(len & 0xFF)} +
               body;
    };
    std::ofstream out(to, std::ios::binary);
    out << bytes.substr(0, 2) << segment(0xE1, exif) << segment(0xFE, comment) << bytes.substr(2);
    return static_cast<bool>(out);
}

struct Measured {
    std::vector<std::uint8_t> sig, fine;
    double sharpness = -1;      // as the scanner measures it
    double equalSharpness = -1; // on a 256 px drawing, enlarging smaller pictures
    int width = 0, height = 0;
    std::int64_t bytes = 0;
};

std::optional<Measured> measure(const fs::path& file) {
    const auto p = decodeImage(file, kMeasureSide, {.allowEmbeddedPreview = true});
    const auto full = decodeImage(file, 100000);
    if (!p || !full) {
        return std::nullopt;
    }
    const PhotoMeasure m = PhotoMeasure::measure(*p, false);
    auto fine = FineSignature::make(*p);
    if (!m.sig || !fine) {
        return std::nullopt;
    }
    const double scale = static_cast<double>(kGreySide) / std::max(p->width, p->height);
    const auto g = ImageMath::grey(*p, std::max(1, static_cast<int>(std::lround(p->width * scale))),
                                   std::max(1, static_cast<int>(std::lround(p->height * scale))));
    return Measured{*m.sig,
                    std::move(*fine),
                    m.sharpness,
                    g ? ImageMath::laplacianVariance(g->width, g->height, g->bytes) : -1,
                    full->width,
                    full->height,
                    static_cast<std::int64_t>(fs::file_size(file))};
}

bool greyExact(const Measured& a, const Measured& b) {
    long sum = 0;
    for (std::size_t i = 0; i < a.sig.size(); ++i) {
        sum += std::abs(static_cast<int>(a.sig[i]) - static_cast<int>(b.sig[i]));
    }
    return sum <= kGreyLimit;
}

struct PairResult {
    std::string kind;
    bool copy = false; // must be exact
    bool grey = false;
    bool fine = false;
    FineSignature::Difference d;
};

// The keep rules compared, by column.
constexpr std::size_t kRules = 6;
const std::array<const char*, kRules> kRuleNames = {"score rule", "equal-size", "quarter",
                                                    "enough 0.7", "enough 0.5", "as built"};

struct KeepResult {
    std::string kind;
    std::string expected; // the member that should stay
    std::array<bool, kRules> kept{};
    double sharpnessRatio = 0; // the other member's sharpness over the expected one's
};

// Winners by rule: the plain score rule; sharpness on a drawing of equal
// size; a member under a quarter of the largest member's pixels sets no top
// sharpness and gets at most 1 on it; "enough k": a member at least k times
// as sharp as the sharpest counts as fully sharp (ties then go to pixels,
// then bytes); and BestPicker::scored as compiled.
std::array<std::string, kRules>
keepWinners(const std::vector<std::pair<std::string, Measured>>& g) {
    const auto scoredBy = [&](bool equalSharpness, bool quarter, double enough) {
        double topPixels = 0;
        for (const auto& [name, m] : g) {
            topPixels = std::max(topPixels, static_cast<double>(m.width) * m.height);
        }
        double topSharp = 0;
        for (const auto& [name, m] : g) {
            const double pixels = static_cast<double>(m.width) * m.height;
            if (!quarter || pixels * 4 >= topPixels) {
                topSharp = std::max(topSharp, equalSharpness ? m.equalSharpness : m.sharpness);
            }
        }
        std::string best;
        double bestScore = -1;
        std::int64_t bestBytes = -1;
        for (const auto& [name, m] : g) {
            const double s = equalSharpness ? m.equalSharpness : m.sharpness;
            const double sharp =
                topSharp > 0 && s >= 0 ? std::min(1.0, s / (enough * topSharp)) : 0.0;
            const double score = 0.6 * sharp + 0.4 * m.width * m.height / topPixels;
            if (score > bestScore || (score == bestScore && m.bytes > bestBytes)) {
                best = name;
                bestScore = score;
                bestBytes = m.bytes;
            }
        }
        return best;
    };
    std::vector<MediaItem> items;
    for (const auto& [name, m] : g) {
        MediaItem item;
        item.id = name;
        item.kind = MediaKind::photo;
        item.pixelWidth = m.width;
        item.pixelHeight = m.height;
        item.sharpness = m.sharpness;
        item.bytes = m.bytes;
        items.push_back(item);
    }
    return {scoredBy(false, false, 1.0), scoredBy(true, false, 1.0),
            scoredBy(false, true, 1.0),  scoredBy(false, false, 0.7),
            scoredBy(false, false, 0.5), BestPicker::scored(items).value_or("")};
}

KeepResult keepResult(const std::string& kind, const std::string& expected,
                      const std::vector<std::pair<std::string, Measured>>& g) {
    KeepResult r{kind, expected, {}, 0};
    const auto winners = keepWinners(g);
    for (std::size_t i = 0; i < winners.size(); ++i) {
        r.kept[i] = winners[i] == expected;
    }
    const Measured& keep = g[0].first == expected ? g[0].second : g[1].second;
    const Measured& other = g[0].first == expected ? g[1].second : g[0].second;
    r.sharpnessRatio = keep.sharpness > 0 ? other.sharpness / keep.sharpness : 0;
    return r;
}

struct SourceResult {
    std::vector<PairResult> pairs;
    std::vector<KeepResult> keeps;
};

SourceResult runSource(const fs::path& file, const fs::path& dir) {
    SourceResult out;
    const auto decoded = decodeImage(file, kMasterSide);
    if (!decoded || std::max(decoded->width, decoded->height) < 64) {
        return out;
    }
    fs::create_directories(dir);
    const fs::path original = dir / "original.jpg";
    if (!saveImage(toQImage(*decoded), original, 95)) {
        return out;
    }
    const auto origPicture = decodeImage(original, 100000);
    const auto orig = measure(original);
    if (!origPicture || !orig) {
        return out;
    }
    const QImage image = toQImage(*origPicture);
    const double side = std::max(image.width(), image.height());

    const auto compare = [&](const std::string& kind, bool copy, const Measured& a,
                             const fs::path& path) {
        if (const auto m = measure(path)) {
            PairResult r{kind, copy, greyExact(a, *m), false, {}};
            r.d = FineSignature::difference(a.fine, m->fine);
            r.fine = r.grey && FineSignature::same(a.fine, m->fine);
            out.pairs.push_back(r);
        }
    };
    const auto saved = [&](const QImage& img, const std::string& name, int quality) {
        const fs::path path = dir / name;
        saveImage(img, path, quality);
        return path;
    };

    // Stored copies.
    for (const int q : {60, 70, 80, 90, 100}) {
        compare("JPEG q" + std::to_string(q), true, *orig,
                saved(image, "q" + std::to_string(q) + ".jpg", q));
    }
    compare("PNG of the same pixels", true, *orig, saved(image, "same.png", -1));
    if (QImageWriter::supportedImageFormats().contains("webp")) {
        compare("WebP q90 of the same pixels", true, *orig, saved(image, "same.webp", 90));
    }
    if (withMetadata(original, dir / "meta.jpg", 0x010E, 2, "A day out", "edited tags")) {
        compare("metadata only", true, *orig, dir / "meta.jpg");
    }
    // Stored turned a quarter counter-clockwise; orientation 6 turns it back.
    const fs::path turned = saved(image.transformed(QTransform().rotate(-90)), "turned.jpg", 95);
    if (withMetadata(turned, dir / "oriented.jpg", 0x0112, 3, std::string("\0\x06", 2), "")) {
        compare("orientation flag", true, *orig, dir / "oriented.jpg");
    }
    const int ew = static_cast<int>(image.width() * 0.75),
              eh = static_cast<int>(image.height() * 0.75);
    const fs::path exportA = saved(
        image.scaled(ew, eh, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), "exportA.jpg", 90);
    if (const auto a = measure(exportA)) {
        compare("same export, two resamplers", true, *a,
                saved(boxShrunk(image, ew, eh), "exportB.jpg", 85));
    }

    // Edits at the same size, saved as an editor would.
    const auto edit = [&](const std::string& kind, const QImage& img) {
        compare(kind, false, *orig, saved(img, "edit.jpg", 92));
    };
    bool colourful = false;
    for (int y = 0; y < image.height() && !colourful; y += 4) {
        const std::uint8_t* px = image.constScanLine(y);
        for (int x = 0; x < image.width(); x += 4) {
            const std::uint8_t* q = px + x * 4;
            if (std::abs(q[0] - q[1]) + std::abs(q[1] - q[2]) > 24) {
                colourful = true;
                break;
            }
        }
    }
    if (colourful) { // grey of a grey photo is the same picture
        edit("grey", mapped(image, [](std::uint8_t* p) {
                 p[0] = p[1] = p[2] = clampByte(0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]);
             }));
        edit("warmer colours", mapped(image, [](std::uint8_t* p) {
                 p[0] = clampByte(p[0] * 1.08);
                 p[2] = clampByte(p[2] * 0.90);
             }));
        edit("saturation +30%", mapped(image, [](std::uint8_t* p) {
                 const double y = 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
                 for (int c = 0; c < 3; ++c) {
                     p[c] = clampByte(y + 1.3 * (p[c] - y));
                 }
             }));
    }
    edit("brighter (+0.3 EV)", mapped(image, [](std::uint8_t* p) {
             for (int c = 0; c < 3; ++c) {
                 p[c] = clampByte(
                     255 * std::pow(std::min(1.0, std::pow(p[c] / 255.0, 2.2) * 1.23), 1 / 2.2));
             }
         }));
    edit("blur 2 px at 1600", blurred(image, side / 800));
    edit("blur 6 px at 1600", blurred(image, side / 266));
    edit("sharpen 1 px at 1600", sharpened(image, side / 1600, 1.0));
    edit("sharpen 3 px at 1600", sharpened(image, side / 533, 1.0));
    edit("caption", captioned(image));
    edit("drawing", drawnOn(image));
    edit("crop 5% resized back", cropResizedBack(image, 0.05));
    edit("crop 10% resized back", cropResizedBack(image, 0.10));
    edit("mirror", image.mirrored(true, false));

    // Keepers: the original and one copy of it.
    if (side >= 512) {
        const auto group = [&](const std::string& kind, const fs::path& copy, bool originalStays) {
            if (const auto m = measure(copy)) {
                out.keeps.push_back(keepResult(kind, originalStays ? "original" : "copy",
                                               {{"original", *orig}, {"copy", *m}}));
            }
        };
        const auto scaledTo = [&](double longSide) {
            const double f = longSide / side;
            return image.scaled(std::max(1, static_cast<int>(image.width() * f)),
                                std::max(1, static_cast<int>(image.height() * f)),
                                Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        };
        group("half size, q85", saved(scaledTo(side / 2), "k-half.jpg", 85), true);
        group("third size, q85", saved(scaledTo(side / 3), "k-third.jpg", 85), true);
        group("web copy, 480 px, q75", saved(scaledTo(480), "k-480.jpg", 75), true);
        group("web copy, 256 px, q75", saved(scaledTo(256), "k-256.jpg", 75), true);
        group("sharpened web copy, 256 px",
              saved(sharpened(scaledTo(256), 0.7, 0.8), "k-256s.jpg", 80), true);
        group("recompressed q60", saved(image, "k-q60.jpg", 60), true);
        group("centre crop 80%",
              saved(image.copy(static_cast<int>(image.width() * 0.1),
                               static_cast<int>(image.height() * 0.1),
                               static_cast<int>(image.width() * 0.8),
                               static_cast<int>(image.height() * 0.8)),
                    "k-crop.jpg", 90),
              true);
        group("blurred, same size (6 px at 1600)",
              saved(blurred(image, side / 266), "k-blur.jpg", 92), true);
        // The original blurred at full size against a sharp copy of two thirds:
        // the sharp one should stay.
        const fs::path soft = saved(blurred(image, side / 266), "k-soft.jpg", 92);
        const fs::path twoThirds = saved(scaledTo(side * 2 / 3), "k-23.jpg", 90);
        if (const auto s = measure(soft)) {
            if (const auto t = measure(twoThirds)) {
                out.keeps.push_back(keepResult("blurred large vs sharp 2/3 size", "sharp",
                                               {{"blurred large", *s}, {"sharp", *t}}));
            }
        }
    }
    fs::remove_all(dir);
    return out;
}

std::vector<fs::path> photos(const fs::path& corpus, const fs::path& testData) {
    std::vector<fs::path> out;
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
            out.push_back(corpus / "photos" / cols[3]);
        }
    }
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(testData, ec)) {
        std::string ext = e.path().extension().string();
        std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
        if (ext == ".jpg" || ext == ".jpeg" || ext == ".heic" || ext == ".png") {
            out.push_back(e.path());
        }
    }
    return out;
}

double quantile(std::vector<double> v, double q) {
    if (v.empty()) {
        return 0;
    }
    std::sort(v.begin(), v.end());
    return v[static_cast<std::size_t>(q * static_cast<double>(v.size() - 1) + 0.5)];
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv); // the caption needs fonts
    const char* env = std::getenv("QUILLABY_CORPUS");
    fs::path corpus = env ? fs::path(env) : fs::path();
    std::size_t limit = SIZE_MAX;
    fs::path dump;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--limit" && i + 1 < argc) {
            limit = static_cast<std::size_t>(std::atoi(argv[++i]));
        } else if (arg == "--dump" && i + 1 < argc) {
            dump = argv[++i];
        } else {
            corpus = arg;
        }
    }
    if (corpus.empty() || !fs::exists(corpus / "photos/MANIFEST.tsv")) {
        std::fprintf(stderr, "media_copies_bench: pass the corpus folder (holding photos/) or set "
                             "QUILLABY_CORPUS, e.g. QUILLABY_CORPUS=/work/shared/corpus.\n");
        return 2;
    }
    auto files = photos(corpus, QUILLABY_TEST_DATA);
    if (files.size() > limit) {
        files.resize(limit);
    }
    const fs::path temp =
        fs::temp_directory_path() / ("quillaby-copies-" + std::to_string(getpid()));
    std::vector<SourceResult> results(files.size());
    const std::size_t threads = std::max(1u, std::thread::hardware_concurrency());
    for (std::size_t start = 0; start < files.size(); start += threads) {
        std::vector<std::future<SourceResult>> running;
        for (std::size_t i = start; i < std::min(files.size(), start + threads); ++i) {
            running.push_back(
                std::async(std::launch::async, runSource, files[i], temp / std::to_string(i)));
        }
        for (std::size_t k = 0; k < running.size(); ++k) {
            results[start + k] = running[k].get();
        }
        std::fprintf(stderr, "\r%zu / %zu photos", std::min(files.size(), start + threads),
                     files.size());
    }
    std::fprintf(stderr, "\n");
    fs::remove_all(temp);

    if (!dump.empty()) { // every pair, for choosing the fine signature's bounds
        std::ofstream out(dump);
        out << "photo\tkind\tmust\tgrey\tdetailMean\tdetailBias\tdetailTail\tcolourMean\tcolourTail"
               "\n";
        for (std::size_t i = 0; i < results.size(); ++i) {
            for (const auto& p : results[i].pairs) {
                out << files[i].filename().string() << '\t' << p.kind << '\t' << p.copy << '\t'
                    << p.grey << '\t' << p.d.detailMean << '\t' << p.d.detailBias << '\t'
                    << p.d.detailTail << '\t' << p.d.colourMean << '\t' << p.d.colourTail << '\n';
            }
        }
    }

    // Table 1, in the order the kinds were made.
    std::vector<std::string> kinds;
    std::map<std::string, std::vector<PairResult>> byKind;
    for (const auto& r : results) {
        for (const auto& p : r.pairs) {
            if (!byKind.contains(p.kind)) {
                kinds.push_back(p.kind);
            }
            byKind[p.kind].push_back(p);
        }
    }
    std::printf("Exact or not: %zu photographs, original saved as JPEG q95 at most %d px\n\n",
                files.size(), kMasterSide);
    std::printf("%-30s %5s %6s %12s %12s | fine difference, median / worst for copies and "
                "best for edits\n",
                "kind", "must", "pairs", "grey alone", "grey + fine");
    std::printf("%-30s %5s %6s %12s %12s | %-13s %-13s %-13s %-13s %-13s\n", "", "", "", "exact",
                "exact", "detail mean", "detail bias", "detail tail", "colour mean", "colour tail");
    for (const auto& kind : kinds) {
        const auto& list = byKind[kind];
        std::size_t grey = 0, fine = 0;
        std::array<std::vector<double>, 5> parts;
        for (const auto& p : list) {
            grey += p.grey;
            fine += p.fine;
            parts[0].push_back(p.d.detailMean);
            parts[1].push_back(p.d.detailBias);
            parts[2].push_back(p.d.detailTail);
            parts[3].push_back(p.d.colourMean);
            parts[4].push_back(p.d.colourTail);
        }
        const bool copy = list.front().copy;
        std::printf("%-30s %5s %6zu %12zu %12zu |", kind.c_str(), copy ? "exact" : "not",
                    list.size(), grey, fine);
        for (const auto& v : parts) {
            std::printf(" %5.1f / %-5.1f", quantile(v, 0.5), quantile(v, copy ? 1.0 : 0.0));
        }
        std::printf("\n");
    }

    // Table 2.
    std::vector<std::string> keepKinds;
    std::map<std::string, std::vector<KeepResult>> keeps;
    for (const auto& r : results) {
        for (const auto& k : r.keeps) {
            if (!keeps.contains(k.kind)) {
                keepKinds.push_back(k.kind);
            }
            keeps[k.kind].push_back(k);
        }
    }
    std::printf(
        "\nWhich copy a similar group keeps (groups of two, photos of at least 512 px)\n\n");
    std::printf("%-36s %-14s %6s %9s", "group: the original and", "should keep", "groups",
                "sharper");
    for (const char* name : kRuleNames) {
        std::printf(" %11s", name);
    }
    std::printf("\n");
    for (const auto& kind : keepKinds) {
        const auto& list = keeps[kind];
        std::array<std::size_t, kRules> right{};
        std::vector<double> ratios;
        for (const auto& k : list) {
            for (std::size_t i = 0; i < kRules; ++i) {
                right[i] += k.kept[i];
            }
            ratios.push_back(k.sharpnessRatio);
        }
        std::printf("%-36s %-14s %6zu %8.2fx", kind.c_str(), list.front().expected.c_str(),
                    list.size(), quantile(ratios, 0.5));
        for (const std::size_t n : right) {
            std::printf(" %11zu", n);
        }
        std::printf("\n");
    }
    std::printf("\nsharper: median sharpness of the other member over the one that should stay\n"
                "score rule: 0.6 sharpness + 0.4 pixels, sharpness as measured (drawing of at most "
                "256 px, never enlarged)\nequal-size: sharpness on a 256 px drawing, smaller "
                "pictures enlarged\nquarter: a member under a quarter of the largest member's "
                "pixels sets no top sharpness and scores at most 1 on it\nenough k: at least k "
                "times the top sharpness counts as fully sharp; ties go to pixels, then bytes\n");
    return 0;
}
