#include "core/grouping/KeptApart.hpp"

#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <unordered_map>

namespace quillaby::KeptApart {

namespace {

std::string hex64(std::uint64_t v) {
    char buffer[17];
    std::snprintf(buffer, sizeof buffer, "%016llx", static_cast<unsigned long long>(v));
    return buffer;
}

// FNV-1a: signatures are 256 bytes, and the key needs stability, not secrecy.
std::uint64_t fnv1a(const std::vector<std::uint8_t>& bytes) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (auto b : bytes) {
        h = (h ^ b) * 0x100000001b3ull;
    }
    return h;
}

} // namespace

std::string photoKey(const MediaItem& item, const Signatures& sigs) {
    const std::string size = std::to_string(item.bytes);
    if (item.kind == MediaKind::video) {
        const auto tenths = static_cast<long long>(std::llround(item.duration * 10));
        return "v" + size + "-" + std::to_string(item.pixelWidth) + "x" +
               std::to_string(item.pixelHeight) + "-" + std::to_string(tenths);
    }
    if (auto it = sigs.find(item.id); it != sigs.end() && !it->second.empty()) {
        return "p" + size + "-" + hex64(fnv1a(it->second));
    }
    return "p" + size + "-" + std::to_string(item.pixelWidth) + "x" +
           std::to_string(item.pixelHeight);
}

IdPairs pairs(const std::vector<MediaItem>& items, const KeyOf& keyOf,
              const std::vector<std::vector<std::string>>& groups) {
    IdPairs out;
    if (groups.empty()) {
        return out;
    }
    std::set<std::string> wanted;
    for (const auto& g : groups) {
        wanted.insert(g.begin(), g.end());
    }
    std::unordered_map<std::string, std::vector<std::string>> idsOfKey;
    for (const auto& item : items) {
        std::string key = keyOf(item);
        if (wanted.contains(key)) {
            idsOfKey[std::move(key)].push_back(item.id);
        }
    }
    std::set<std::pair<std::string, std::string>> seen;
    auto add = [&](const std::string& a, const std::string& b) {
        if (a != b && seen.emplace(std::min(a, b), std::max(a, b)).second) {
            out.emplace_back(a, b);
        }
    };
    for (const auto& g : groups) {
        std::map<std::string, int> times;
        for (const auto& k : g) {
            ++times[k];
        }
        for (auto i = times.begin(); i != times.end(); ++i) {
            const auto found = idsOfKey.find(i->first);
            if (found == idsOfKey.end()) {
                continue;
            }
            const auto& ids = found->second;
            if (i->second > 1) {
                for (std::size_t x = 0; x < ids.size(); ++x) {
                    for (std::size_t y = x + 1; y < ids.size(); ++y) {
                        add(ids[x], ids[y]);
                    }
                }
            }
            for (auto j = std::next(i); j != times.end(); ++j) {
                const auto other = idsOfKey.find(j->first);
                if (other == idsOfKey.end()) {
                    continue;
                }
                for (const auto& a : ids) {
                    for (const auto& b : other->second) {
                        add(a, b);
                    }
                }
            }
        }
    }
    return out;
}

} // namespace quillaby::KeptApart
