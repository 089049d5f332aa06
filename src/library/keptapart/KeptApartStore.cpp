#include "library/keptapart/KeptApartStore.hpp"

#include "library/AtomicFile.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>

namespace quillaby {

namespace fs = std::filesystem;

namespace {

// One group per line, so that a damaged line costs only its own group.
constexpr std::string_view kHeader = R"({"format":"quillaby-kept-apart","version":1})";
// A file larger than this was not written by us; reading it would only cost memory.
constexpr std::uintmax_t kMaxFileBytes = 64ull << 20;

std::string_view scopeName(KeptApartStore::Scope s) {
    return s == KeptApartStore::Scope::photos ? "photos" : "folders";
}

std::optional<KeptApartStore::Group> parseLine(const std::string& line) {
    const auto j = nlohmann::json::parse(line, nullptr, false);
    if (!j.is_object() || !j.contains("keys") || !j["keys"].is_array()) {
        return std::nullopt;
    }
    KeptApartStore::Group g;
    const auto scope = j.value("scope", std::string());
    if (scope == "photos") {
        g.scope = KeptApartStore::Scope::photos;
    } else if (scope == "folders") {
        g.scope = KeptApartStore::Scope::folders;
    } else {
        return std::nullopt;
    }
    for (const auto& k : j["keys"]) {
        if (!k.is_string() || k.get_ref<const std::string&>().empty()) {
            return std::nullopt;
        }
        g.keys.push_back(k.get<std::string>());
    }
    if (j.contains("names") && j["names"].is_array()) {
        for (const auto& n : j["names"]) {
            g.names.push_back(n.is_string() ? n.get<std::string>() : std::string());
        }
    }
    if (g.keys.size() < 2) {
        return std::nullopt;
    }
    return g;
}

std::string encodeLine(const KeptApartStore::Group& g) {
    nlohmann::json j;
    j["scope"] = scopeName(g.scope);
    j["keys"] = g.keys;
    j["names"] = g.names;
    // Names are shown only; a byte that is not UTF-8 becomes U+FFFD.
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

class MemoryStore : public KeptApartStore {
public:
    const std::vector<Group>& groups() const override { return groups_; }

    Status add(Group group) override {
        if (group.keys.size() < 2) {
            return Status::okStatus();
        }
        groups_.push_back(std::move(group));
        return persistOrUndo([&] { groups_.pop_back(); });
    }

    Status forget(std::size_t index) override {
        if (index >= groups_.size()) {
            return Status::invalid("No such group.");
        }
        const auto before = groups_;
        groups_.erase(groups_.begin() + static_cast<std::ptrdiff_t>(index));
        return persistOrUndo([&] { groups_ = before; });
    }

    Status forgetAll() override {
        const auto before = groups_;
        groups_.clear();
        return persistOrUndo([&] { groups_ = before; });
    }

    Status prune(Scope scope, const std::set<std::string>& present) override {
        const auto before = groups_;
        std::erase_if(groups_, [&](const Group& g) {
            return g.scope == scope && std::none_of(g.keys.begin(), g.keys.end(),
                                                    [&](auto& k) { return present.contains(k); });
        });
        if (groups_.size() == before.size()) {
            return Status::okStatus();
        }
        return persistOrUndo([&] { groups_ = before; });
    }

protected:
    virtual Status persist() { return Status::okStatus(); }
    std::vector<Group> groups_;

private:
    // Memory and file agree: a change that cannot be written is not made.
    template <typename Undo> Status persistOrUndo(Undo undo) {
        Status s = persist();
        if (!s.ok()) {
            undo();
        }
        return s;
    }
};

class FileStore final : public MemoryStore {
public:
    explicit FileStore(fs::path file) : file_(std::move(file)) {
        std::error_code ec;
        const auto size = fs::file_size(file_, ec);
        if (ec || size > kMaxFileBytes) {
            return;
        }
        std::ifstream in(file_, std::ios::binary);
        std::string line;
        bool first = true;
        while (std::getline(in, line)) {
            if (first) {
                first = false;
                if (line == kHeader) {
                    continue;
                }
            }
            if (auto g = parseLine(line)) {
                groups_.push_back(std::move(*g));
            }
        }
    }

private:
    Status persist() override {
        std::string bytes(kHeader);
        bytes += '\n';
        for (const auto& g : groups_) {
            bytes += encodeLine(g);
            bytes += '\n';
        }
        std::error_code ec;
        fs::create_directories(file_.parent_path(), ec);
        if (const int error = AtomicFile::write(file_, bytes); error != 0) {
            return Status::ioError("Could not save what you kept apart: " +
                                   std::string(std::strerror(error)));
        }
        return Status::okStatus();
    }

    fs::path file_;
};

} // namespace

std::vector<KeptApartStore::Group> groupsOf(const KeptApartStore& store,
                                            KeptApartStore::Scope scope) {
    std::vector<KeptApartStore::Group> out;
    for (const auto& g : store.groups()) {
        if (g.scope == scope) {
            out.push_back(g);
        }
    }
    return out;
}

std::unique_ptr<KeptApartStore> newKeptApartFile(fs::path file) {
    return std::make_unique<FileStore>(std::move(file));
}

std::unique_ptr<KeptApartStore> newInMemoryKeptApartStore() {
    return std::make_unique<MemoryStore>();
}

fs::path defaultKeptApartFile() {
    fs::path base;
    const char* data = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    if (data != nullptr && fs::path(data).is_absolute()) {
        base = data;
    } else if (home != nullptr && fs::path(home).is_absolute()) {
        base = fs::path(home) / ".local" / "share";
    } else {
        base = "/tmp";
    }
    return base / "Quillaby" / "kept-apart.json";
}

} // namespace quillaby
