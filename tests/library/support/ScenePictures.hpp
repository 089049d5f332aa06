// ScenePictures: pictures and in-memory assets drawn in code for the scanner
// and app tests. A scene is a few coloured shapes on a gradient, fixed by its
// seed; a retake is the same scene slightly brighter, close enough to be
// recorded as a near pair. Header-only so that the app tests can share it.
#pragma once

#include "library/InMemoryLibrary.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace quillaby::testing {

inline Picture scene(unsigned seed, int brighten = 0, int width = 96, int height = 72) {
    Picture p;
    p.width = width;
    p.height = height;
    p.format = Picture::Format::Rgba8;
    p.pixels.resize(static_cast<std::size_t>(width) * height * 4);
    std::mt19937 rng(seed);
    const int base[3] = {int(rng() % 200), int(rng() % 200), int(rng() % 200)};
    struct Box {
        int x0, y0, x1, y1, r, g, b;
    };
    std::vector<Box> boxes;
    for (int k = 0; k < 6; ++k) {
        const int x0 = int(rng() % width), y0 = int(rng() % height);
        boxes.push_back({x0, y0, x0 + 8 + int(rng() % 40), y0 + 8 + int(rng() % 30),
                         int(rng() % 256), int(rng() % 256), int(rng() % 256)});
    }
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            int c[3] = {base[0] + x / 3, base[1] + y / 3, base[2] + (x + y) / 6};
            for (const auto& b : boxes) {
                if (x >= b.x0 && x < b.x1 && y >= b.y0 && y < b.y1) {
                    c[0] = b.r, c[1] = b.g, c[2] = b.b;
                }
            }
            auto* px = &p.pixels[(static_cast<std::size_t>(y) * width + x) * 4];
            for (int k = 0; k < 3; ++k) {
                px[k] = static_cast<std::uint8_t>(std::clamp(c[k] + brighten, 0, 255));
            }
            px[3] = 255;
        }
    }
    return p;
}

// A photo taken `seconds` after 2024-01-01, modified at the same moment.
inline InMemoryLibrary::Asset photoAsset(const std::string& id, double seconds, Picture picture,
                                         std::int64_t size = 1'000'000) {
    InMemoryLibrary::Asset a;
    a.properties.localIdentifier = id;
    a.properties.mediaType = AssetMediaType::image;
    a.properties.creationDate = dateFromSecondsSince1970(1704067200.0 + seconds);
    a.properties.modificationDate = a.properties.creationDate;
    a.properties.pixelWidth = picture.width * 40;
    a.properties.pixelHeight = picture.height * 40;
    a.resources = {AssetResource{id, size}};
    a.picture = std::move(picture);
    return a;
}

inline InMemoryLibrary::Asset videoAsset(const std::string& id, double seconds, double duration,
                                         std::int64_t size) {
    InMemoryLibrary::Asset a;
    a.properties.localIdentifier = id;
    a.properties.mediaType = AssetMediaType::video;
    a.properties.creationDate = dateFromSecondsSince1970(1704067200.0 + seconds);
    a.properties.modificationDate = a.properties.creationDate;
    a.properties.pixelWidth = 1920;
    a.properties.pixelHeight = 1080;
    a.properties.duration = duration;
    a.resources = {AssetResource{id, size}};
    return a;
}

// n photos in pairs: scene k and its retake a few seconds later, one pair
// every ten minutes, so that every pair lies within the similarity window.
inline std::vector<InMemoryLibrary::Asset> pairedPhotos(int n, const std::string& prefix = "p") {
    std::vector<InMemoryLibrary::Asset> out;
    for (int i = 0; i < n; ++i) {
        const unsigned sceneSeed = static_cast<unsigned>(i / 2) + 1000;
        const int brighten = i % 2 == 0 ? 0 : 4;
        char name[32];
        std::snprintf(name, sizeof name, "%s%04d.jpg", prefix.c_str(), i);
        out.push_back(photoAsset(name, (i / 2) * 600.0 + (i % 2) * 3.0, scene(sceneSeed, brighten),
                                 1'000'000 + i));
    }
    return out;
}

} // namespace quillaby::testing
