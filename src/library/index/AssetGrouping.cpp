#include "library/index/AssetGrouping.hpp"

#include "core/AsciiCase.hpp"
#include "core/TextOrder.hpp"
#include "library/index/AssetRules.hpp"

#include <algorithm>
#include <cctype>
#include <map>
#include <tuple>

namespace quillaby::AssetGrouping {

namespace {

std::string folderOf(const std::string& relative) {
    const auto slash = relative.rfind('/');
    return slash == std::string::npos ? std::string() : relative.substr(0, slash);
}

std::string stemOf(const std::string& name) {
    const auto dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// Pairing key: the folder and the stem, ignoring ASCII case (IMG_0001.JPG,
// img_0001.mov).
std::string stemKey(const std::string& relative) {
    return folderOf(relative) + '/' + asciiLower(stemOf(fileName(relative)));
}

Date fileDate(std::int64_t mtimeNs) {
    return dateFromSecondsSince1970(static_cast<double>(mtimeNs) / 1e9);
}

bool libraryOrder(const Asset& a, const Asset& b) {
    const auto& pa = a.properties;
    const auto& pb = b.properties;
    if (pa.creationDate.has_value() != pb.creationDate.has_value()) {
        return pa.creationDate.has_value();
    }
    if (pa.creationDate && *pa.creationDate != *pb.creationDate) {
        return *pa.creationDate < *pb.creationDate;
    }
    return textLess(pa.localIdentifier, pb.localIdentifier);
}

struct Draft {
    std::size_t primary;
    std::optional<std::size_t> pairedVideo;
    std::vector<std::size_t> sidecars;
};

Asset finish(const std::vector<ListedFile>& files, const Draft& draft) {
    const ListedFile& primary = files[draft.primary];
    const FileFacts& facts = primary.facts;
    const std::string name = fileName(primary.relative);
    Asset asset;
    AssetProperties& p = asset.properties;
    p.localIdentifier = primary.relative;
    p.mediaType =
        facts.kind == MediaFileKind::video ? AssetMediaType::video : AssetMediaType::image;
    p.pixelWidth = facts.pixelWidth;
    p.pixelHeight = facts.pixelHeight;
    p.favorite = AssetRules::isFavorite(facts);

    asset.resources.push_back(draft.primary);
    if (draft.pairedVideo) {
        asset.resources.push_back(*draft.pairedVideo);
    }
    asset.resources.insert(asset.resources.end(), draft.sidecars.begin(), draft.sidecars.end());

    std::int64_t latest = 0;
    for (auto i : asset.resources) {
        latest = std::max(latest, files[i].mtimeNs);
    }
    p.modificationDate = fileDate(latest);
    p.creationDate = facts.created;
    if (!p.creationDate && draft.pairedVideo) {
        p.creationDate = files[*draft.pairedVideo].facts.created;
    }
    if (!p.creationDate) {
        p.creationDate = fileDate(primary.mtimeNs);
    }

    if (p.mediaType == AssetMediaType::video) {
        p.duration = facts.duration;
        asset.video = draft.primary;
        if (AssetRules::isScreenRecording(facts, name)) {
            p.mediaSubtypes |= kSubtypeScreenRecording;
        }
        return asset;
    }
    if (AssetRules::isScreenshot(facts, name)) {
        p.mediaSubtypes |= kSubtypeScreenshot;
    }
    if (draft.pairedVideo || AssetRules::isMotionPhoto(facts)) {
        p.mediaSubtypes |= kSubtypeLivePhoto;
    }
    asset.video = draft.pairedVideo;
    p.burstIdentifier = AssetRules::burstIdentifier(facts, name);
    if (p.burstIdentifier) {
        p.representsBurst = AssetRules::isBurstKeyShot(facts, name);
        if (AssetRules::isBurstUserPick(facts)) {
            p.burstSelectionTypes |= kBurstUserPick;
        }
    }
    return asset;
}

// A burst whose shots carry no key mark (Apple bursts never do) has its
// first shot as key.
void markFirstShots(std::vector<Asset>& assets) {
    std::map<std::string, std::vector<Asset*>> bursts;
    for (auto& a : assets) {
        if (a.properties.burstIdentifier) {
            bursts[*a.properties.burstIdentifier].push_back(&a);
        }
    }
    for (auto& [id, shots] : bursts) {
        const bool marked = std::any_of(shots.begin(), shots.end(), [](const Asset* a) {
            return a->properties.representsBurst;
        });
        if (!marked) {
            // assets are already in library order, so the first is the earliest.
            shots.front()->properties.representsBurst = true;
        }
    }
}

} // namespace

std::string fileName(const std::string& relative) {
    const auto slash = relative.rfind('/');
    return slash == std::string::npos ? relative : relative.substr(slash + 1);
}

std::vector<Asset> group(const std::vector<ListedFile>& files) {
    // Photos and videos by folder and stem.
    std::map<std::string, std::vector<std::size_t>> images;
    std::map<std::string, std::vector<std::size_t>> videos;
    std::vector<std::size_t> sidecars;
    for (std::size_t i = 0; i < files.size(); ++i) {
        switch (files[i].facts.kind) {
        case MediaFileKind::image:
            images[stemKey(files[i].relative)].push_back(i);
            break;
        case MediaFileKind::video:
            videos[stemKey(files[i].relative)].push_back(i);
            break;
        case MediaFileKind::sidecar:
            sidecars.push_back(i);
            break;
        case MediaFileKind::other:
            break;
        }
    }

    std::vector<Draft> drafts;
    std::vector<bool> taken(files.size(), false);
    // One photo and one video under one stem: a Live Photo.
    for (const auto& [key, stills] : images) {
        auto v = videos.find(key);
        if (stills.size() == 1 && v != videos.end() && v->second.size() == 1) {
            drafts.push_back({stills.front(), v->second.front(), {}});
            taken[stills.front()] = taken[v->second.front()] = true;
        }
    }
    // The rest may pair by Apple content identifier (one photo, one video).
    std::map<std::string, std::pair<std::vector<std::size_t>, std::vector<std::size_t>>> byContent;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const auto& f = files[i].facts;
        if (taken[i] || f.contentId.empty()) {
            continue;
        }
        if (f.kind == MediaFileKind::image) {
            byContent[f.contentId].first.push_back(i);
        } else if (f.kind == MediaFileKind::video) {
            byContent[f.contentId].second.push_back(i);
        }
    }
    for (const auto& [id, pair] : byContent) {
        if (pair.first.size() == 1 && pair.second.size() == 1) {
            drafts.push_back({pair.first.front(), pair.second.front(), {}});
            taken[pair.first.front()] = taken[pair.second.front()] = true;
        }
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        const auto kind = files[i].facts.kind;
        if (!taken[i] && (kind == MediaFileKind::image || kind == MediaFileKind::video)) {
            drafts.push_back({i, std::nullopt, {}});
        }
    }

    // Sidecars: "IMG_1.JPG.xmp" names its photo in full, "IMG_1.xmp" and
    // "IMG_1.AAE" by stem.
    std::map<std::string, std::size_t> draftByName;
    std::map<std::string, std::vector<std::size_t>> draftsByStem;
    for (std::size_t d = 0; d < drafts.size(); ++d) {
        const auto& rel = files[drafts[d].primary].relative;
        draftByName[folderOf(rel) + '/' + asciiLower(fileName(rel))] = d;
        if (files[drafts[d].primary].facts.kind == MediaFileKind::image) {
            draftsByStem[stemKey(rel)].push_back(d);
        }
    }
    for (auto s : sidecars) {
        const std::string key = stemKey(files[s].relative);
        if (auto it = draftByName.find(key); it != draftByName.end()) {
            drafts[it->second].sidecars.push_back(s);
        } else if (auto st = draftsByStem.find(key);
                   st != draftsByStem.end() && st->second.size() == 1) {
            drafts[st->second.front()].sidecars.push_back(s);
        }
    }

    std::vector<Asset> assets;
    assets.reserve(drafts.size());
    for (const auto& d : drafts) {
        assets.push_back(finish(files, d));
    }
    std::sort(assets.begin(), assets.end(), libraryOrder);
    markFirstShots(assets);
    return assets;
}

} // namespace quillaby::AssetGrouping
