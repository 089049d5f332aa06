#include "support/TestAssets.hpp"

#include <chrono>
#include <functional>
#include <random>
#include <thread>

namespace quillaby::test {

void Gate::wait() const {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!open_ && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

Picture pattern(int seed, int width, int height) {
    Picture p;
    p.width = width;
    p.height = height;
    p.format = Picture::Format::Rgba8;
    p.pixels.resize(std::size_t(width) * std::size_t(height) * 4);
    // Stripes and blocks whose period, angle and colours depend on the seed:
    // sharp, contrasty and unlike every other seed.
    const int period = 4 + seed % 9;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool stripe = ((x * (1 + seed % 3) + y * (seed % 5)) / period) % 2 == 0;
            const bool block = ((x / (8 + seed % 7)) + (y / (6 + seed % 5))) % 2 == 0;
            std::uint8_t* px =
                &p.pixels[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4];
            px[0] = std::uint8_t(stripe ? 40 + (seed * 53) % 200 : 230 - (seed * 29) % 120);
            px[1] = std::uint8_t(block ? (seed * 97) % 255 : 255 - (seed * 31) % 200);
            px[2] = std::uint8_t((x * 255 / width + seed * 71) % 256);
            px[3] = 255;
        }
    }
    return p;
}

namespace {

Date at(int minute) {
    return dateFromSecondsSince1970(1.7e9 + minute * 60.0);
}

} // namespace

InMemoryLibrary::Asset photo(const std::string& id, int seed, std::int64_t bytes, int minute,
                             std::uint32_t subtypes) {
    InMemoryLibrary::Asset a;
    a.properties.localIdentifier = id;
    a.properties.mediaType = AssetMediaType::image;
    a.properties.creationDate = at(minute);
    a.properties.modificationDate = at(minute);
    a.properties.pixelWidth = 96;
    a.properties.pixelHeight = 72;
    a.properties.mediaSubtypes = subtypes;
    a.resources = {{id + ".jpg", bytes}};
    a.picture = pattern(seed);
    return a;
}

InMemoryLibrary::Asset video(const std::string& id, std::int64_t bytes, int minute,
                             std::uint32_t subtypes) {
    InMemoryLibrary::Asset a;
    a.properties.localIdentifier = id;
    a.properties.mediaType = AssetMediaType::video;
    a.properties.creationDate = at(minute);
    a.properties.modificationDate = at(minute);
    a.properties.pixelWidth = 1920;
    a.properties.pixelHeight = 1080;
    a.properties.duration = 42;
    a.properties.mediaSubtypes = subtypes;
    a.resources = {{id + ".mp4", bytes}};
    a.picture = pattern(900 + int(id.size()), 160, 90);
    // Frames of its own (noise seeded by the identifier): decodable, and a
    // copy of no other test video.
    ClipDescriptor clip;
    clip.duration = a.properties.duration;
    clip.aspect = 16.0f / 9;
    std::mt19937 noise(static_cast<unsigned>(std::hash<std::string>{}(id)));
    for (const auto& sample : ClipDescriptor::plan(clip.duration)) {
        ClipDescriptor::Frame f{sample.anchor, static_cast<float>(sample.offset), {}};
        for (auto& cell : f.grey)
            cell = static_cast<std::uint8_t>(noise() % 256);
        clip.frames.push_back(f);
    }
    a.clip = std::move(clip);
    return a;
}

std::vector<InMemoryLibrary::Asset> clutteredLibrary(int fillers, std::shared_ptr<Gate> gate) {
    std::vector<InMemoryLibrary::Asset> assets;
    // Minutes far apart so that fillers never count as similar shots.
    int minute = 0;
    assets.push_back(photo("dup-a1", 1, 2'400'000, minute += 100));
    assets.push_back(photo("dup-a2", 1, 2'400'000, minute += 100));
    assets.push_back(photo("dup-b1", 2, 3'100'000, minute += 100));
    assets.push_back(photo("dup-b2", 2, 3'100'000, minute += 100));
    assets.push_back(photo("screen-1", 3, 900'000, minute += 100, kSubtypeScreenshot));
    assets.push_back(video("recording-1", 12'000'000, minute += 100, kSubtypeScreenRecording));
    assets.push_back(video("holiday", 180'000'000, minute += 100));
    for (int i = 0; i < fillers; ++i)
        assets.push_back(photo("photo-" + std::to_string(i), 10 + i, 1'500'000, minute += 100));
    if (gate) {
        for (std::size_t i = 32; i < assets.size(); ++i) {
            auto still = assets[i].picture;
            assets[i].makePicture = [gate, still](int, Delivery) {
                gate->wait();
                return still;
            };
        }
    }
    return assets;
}

} // namespace quillaby::test
