#include "contacts/stores/VdirJournal.hpp"

namespace quillaby {

namespace {

constexpr std::string_view kHeaderV1 = "quillaby-merge 1";
constexpr std::string_view kHeaderV2 = "quillaby-merge 2";
constexpr std::string_view kHeader = "quillaby-merge 3";

std::string hex(std::string_view bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

bool unhex(std::string_view text, std::string& out) {
    if (text.size() % 2) {
        return false;
    }
    out.clear();
    auto value = [](char c) {
        return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    };
    for (std::size_t i = 0; i < text.size(); i += 2) {
        int hi = value(text[i]);
        int lo = value(text[i + 1]);
        if (hi < 0 || lo < 0) {
            return false;
        }
        out += static_cast<char>(hi * 16 + lo);
    }
    return true;
}

bool isDigest(std::string_view text) {
    std::string ignored;
    return text.size() == 32 && unhex(text, ignored);
}

std::vector<std::string_view> split(std::string_view line) {
    std::vector<std::string_view> words;
    for (std::size_t at = 0; at <= line.size();) {
        auto space = line.find(' ', at);
        words.push_back(line.substr(at, space == std::string_view::npos ? line.npos : space - at));
        if (space == std::string_view::npos) {
            break;
        }
        at = space + 1;
    }
    return words;
}

// "- -" is no stamp.
bool parseStamp(std::string_view size, std::string_view mtime,
                std::optional<VdirJournal::Version>& out) {
    if (size == "-" && mtime == "-") {
        out.reset();
        return true;
    }
    try {
        std::size_t used = 0;
        SafeFile::Stamp s;
        s.size = std::stoll(std::string(size), &used);
        if (used != size.size()) {
            return false;
        }
        s.mtimeNs = std::stoll(std::string(mtime), &used);
        if (used != mtime.size()) {
            return false;
        }
        out = VdirJournal::Version{s, {}};
        return true;
    } catch (...) {
        return false;
    }
}

std::string versionText(const VdirJournal::Version& v) {
    return std::to_string(v.stamp.size) + " " + std::to_string(v.stamp.mtimeNs) + " " + v.digest;
}

// "size mtime digest" of the current format.
bool parseVersion(std::string_view size, std::string_view mtime, std::string_view digest,
                  std::optional<VdirJournal::Version>& out) {
    if (!parseStamp(size, mtime, out) || !out || !isDigest(digest)) {
        return false;
    }
    out->digest = std::string(digest);
    return true;
}

} // namespace

std::string VdirJournal::backup(std::size_t k) {
    return std::string(kPrefix) + "bak" + std::to_string(k);
}

std::string VdirJournal::staged(std::size_t k) const {
    return std::string(kPrefix) + "new" + (legacy ? std::string() : std::to_string(k));
}

std::string VdirJournal::text() const {
    std::string out = std::string(kHeader) + "\n";
    for (const auto& e : entries) {
        out += hex(e.name) + " " + versionText(*e.before);
        out += e.kept ? " kept " + versionText(*e.after) + "\n" : " gone\n";
    }
    return out + "end\n";
}

bool VdirJournal::parse(const std::string& text) {
    entries.clear();
    legacy = false;
    std::vector<std::string_view> lines;
    for (std::size_t start = 0; start < text.size();) {
        auto nl = text.find('\n', start);
        if (nl == std::string::npos) {
            break; // a line without its end was never finished
        }
        lines.emplace_back(text.data() + start, nl - start);
        start = nl + 1;
    }
    if (lines.empty() || (lines[0] != kHeader && lines[0] != kHeaderV2 && lines[0] != kHeaderV1)) {
        return false;
    }
    const bool v1 = lines[0] == kHeaderV1;
    const bool v2 = lines[0] == kHeaderV2;
    legacy = v1 || v2;
    std::optional<Version> stagedV2;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const auto line = lines[i];
        if (line == "end") {
            if (entries.empty()) {
                return false;
            }
            if (legacy) {
                entries.front().kept = true;
                entries.front().after = stagedV2;
            }
            return true;
        }
        const auto words = split(line);
        if (v2 && i == 1) {
            if (words.size() != 3 || words[0] != "new" ||
                !parseStamp(words[1], words[2], stagedV2)) {
                return false;
            }
            continue;
        }
        Entry e;
        if (words.empty() || !unhex(words[0], e.name) || !SafeFile::isLeafName(e.name)) {
            return false;
        }
        if (v1) {
            if (words.size() != 1) {
                return false;
            }
        } else if (v2) {
            if (words.size() != 3 || !parseStamp(words[1], words[2], e.before)) {
                return false;
            }
        } else {
            e.kept = words.size() == 8 && words[4] == "kept";
            const bool gone = words.size() == 5 && words[4] == "gone";
            if ((!e.kept && !gone) || !parseVersion(words[1], words[2], words[3], e.before) ||
                (e.kept && !parseVersion(words[5], words[6], words[7], e.after))) {
                return false;
            }
        }
        entries.push_back(std::move(e));
    }
    return false;
}

} // namespace quillaby
