#include "library/InMemoryLibrary.hpp"

#include "core/TextOrder.hpp"

#include <algorithm>
#include <cmath>

namespace quillaby {

namespace {

// Nearest-neighbour scaling is enough for pictures drawn in tests.
Picture scaled(const Picture& source, int width, int height) {
    Picture out;
    out.width = width;
    out.height = height;
    out.format = source.format;
    const auto channels = static_cast<std::size_t>(source.channels());
    out.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                      channels);
    for (int y = 0; y < height; ++y) {
        const int sy = std::min(source.height - 1, y * source.height / height);
        for (int x = 0; x < width; ++x) {
            const int sx = std::min(source.width - 1, x * source.width / width);
            const auto from = (static_cast<std::size_t>(sy) * source.width + sx) * channels;
            const auto to = (static_cast<std::size_t>(y) * width + x) * channels;
            std::copy_n(source.pixels.begin() + static_cast<std::ptrdiff_t>(from), channels,
                        out.pixels.begin() + static_cast<std::ptrdiff_t>(to));
        }
    }
    return out;
}

// Fit: the longer side becomes `side`; fill: the shorter one does. Never enlarges.
Picture resizedFor(const Picture& source, int side, bool fill) {
    const int reference =
        fill ? std::min(source.width, source.height) : std::max(source.width, source.height);
    if (side <= 0 || reference <= side) {
        return source;
    }
    const double scale = static_cast<double>(side) / reference;
    const int w = std::max(1, static_cast<int>(std::lround(source.width * scale)));
    const int h = std::max(1, static_cast<int>(std::lround(source.height * scale)));
    return scaled(source, w, h);
}

bool libraryOrder(const AssetProperties& a, const AssetProperties& b) {
    if (a.creationDate.has_value() != b.creationDate.has_value()) {
        return a.creationDate.has_value(); // undated last
    }
    if (a.creationDate && *a.creationDate != *b.creationDate) {
        return *a.creationDate < *b.creationDate;
    }
    return textLess(a.localIdentifier, b.localIdentifier);
}

} // namespace

InMemoryLibrary::InMemoryLibrary(std::vector<Asset> assets) {
    for (auto& asset : assets) {
        add(std::move(asset));
    }
}

void InMemoryLibrary::add(Asset asset) {
    std::lock_guard lock(mutex_);
    auto id = asset.properties.localIdentifier;
    assets_.insert_or_assign(std::move(id), std::move(asset));
}

bool InMemoryLibrary::remove(const std::string& id) {
    std::lock_guard lock(mutex_);
    return assets_.erase(id) > 0;
}

bool InMemoryLibrary::contains(const std::string& id) const {
    std::lock_guard lock(mutex_);
    return assets_.count(id) > 0;
}

std::size_t InMemoryLibrary::size() const {
    std::lock_guard lock(mutex_);
    return assets_.size();
}

void InMemoryLibrary::setAuthorizationStatus(LibraryAuthorization status) {
    std::lock_guard lock(mutex_);
    status_ = status;
}

void InMemoryLibrary::setAuthorizationAnswer(LibraryAuthorization answer) {
    std::lock_guard lock(mutex_);
    answer_ = answer;
}

void InMemoryLibrary::setDeletionBehaviour(DeletionBehaviour behaviour) {
    std::lock_guard lock(mutex_);
    deletion_ = std::move(behaviour);
}

InMemoryLibrary::Counters InMemoryLibrary::counters() const {
    std::lock_guard lock(mutex_);
    return counters_;
}

int InMemoryLibrary::pictureRequests(const std::string& id) const {
    std::lock_guard lock(mutex_);
    auto it = picturesPerAsset_.find(id);
    return it == picturesPerAsset_.end() ? 0 : it->second;
}

void InMemoryLibrary::resetCounters() {
    std::lock_guard lock(mutex_);
    counters_ = {};
    picturesPerAsset_.clear();
}

LibraryAuthorization InMemoryLibrary::authorizationStatus() const {
    std::lock_guard lock(mutex_);
    return status_;
}

LibraryAuthorization InMemoryLibrary::requestAuthorization() {
    std::lock_guard lock(mutex_);
    ++counters_.authorizationRequests;
    if (status_ == LibraryAuthorization::notDetermined) {
        status_ = answer_;
    }
    return status_;
}

std::vector<AssetProperties>
InMemoryLibrary::fetchAll(const std::function<void(std::size_t)>& progress) {
    std::vector<AssetProperties> all;
    {
        std::lock_guard lock(mutex_);
        ++counters_.fetchAllCalls;
        all.reserve(assets_.size());
        for (const auto& [id, asset] : assets_) {
            all.push_back(asset.properties);
        }
    }
    std::sort(all.begin(), all.end(), libraryOrder);
    {
        std::lock_guard lock(mutex_);
        last_ = all;
    }
    if (progress) {
        progress(all.size());
    }
    return all;
}

std::vector<AssetProperties> InMemoryLibrary::fetchLast() {
    std::lock_guard lock(mutex_);
    return last_;
}

std::vector<AssetProperties> InMemoryLibrary::fetch(const std::vector<std::string>& ids) {
    std::lock_guard lock(mutex_);
    std::vector<AssetProperties> found;
    for (const auto& id : ids) {
        if (auto it = assets_.find(id); it != assets_.end()) {
            found.push_back(it->second.properties);
        }
    }
    return found;
}

std::vector<AssetResource> InMemoryLibrary::resources(const std::string& id) {
    std::lock_guard lock(mutex_);
    auto it = assets_.find(id);
    return it == assets_.end() ? std::vector<AssetResource>{} : it->second.resources;
}

std::optional<Picture> InMemoryLibrary::picture(const std::string& id, int side, Delivery delivery,
                                                Fit fit) {
    std::optional<Picture> stored;
    PictureMaker maker;
    {
        std::lock_guard lock(mutex_);
        if (fit == Fit::fit) {
            ++counters_.measuringPictures;
            if (delivery == Delivery::fast) {
                ++counters_.fastMeasuringPictures;
            }
        } else {
            ++counters_.displayPictures;
        }
        ++picturesPerAsset_[id];
        auto it = assets_.find(id);
        if (it == assets_.end()) {
            return std::nullopt;
        }
        maker = it->second.makePicture;
        stored = it->second.picture;
    }
    if (maker) {
        return maker(side, delivery);
    }
    if (!stored || !stored->isValid()) {
        return std::nullopt;
    }
    return resizedFor(*stored, side, fit == Fit::fill);
}

std::optional<Picture> InMemoryLibrary::pictureForMeasuring(const std::string& id, int side,
                                                            Delivery delivery) {
    return picture(id, side, delivery, Fit::fit);
}

std::optional<Picture> InMemoryLibrary::pictureForDisplay(const std::string& id, int side) {
    return picture(id, side, Delivery::highQuality, Fit::fill);
}

Status InMemoryLibrary::deleteAssets(const std::vector<std::string>& ids) {
    std::lock_guard lock(mutex_);
    counters_.deletionRequests.push_back(ids);
    switch (deletion_.outcome) {
    case DeletionOutcome::declined:
        return Status::cancelled("user cancelled");
    case DeletionOutcome::failed:
        return deletion_.result.ok() ? Status::failed("The deletion failed.") : deletion_.result;
    case DeletionOutcome::applied:
        break;
    }
    for (const auto& id : ids) {
        if (deletion_.spared.count(id) == 0) {
            assets_.erase(id);
        }
    }
    return deletion_.result;
}

std::optional<ClipDescriptor> InMemoryLibrary::clipForMeasuring(const std::string& id) {
    std::lock_guard lock(mutex_);
    ++counters_.clips;
    auto it = assets_.find(id);
    return it == assets_.end() ? std::nullopt : it->second.clip;
}

std::optional<std::string> InMemoryLibrary::videoLocation(const std::string& id) {
    std::lock_guard lock(mutex_);
    auto it = assets_.find(id);
    return it == assets_.end() ? std::nullopt : it->second.videoLocation;
}

} // namespace quillaby
