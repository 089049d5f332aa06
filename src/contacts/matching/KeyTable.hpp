// KeyTable: text → the position of the first item that had it. Open
// addressing over one text arena: grouping a large address book makes
// hundreds of thousands of keys, and a node per key would cost more than
// the matching itself. One thread.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quillaby {

class KeyTable {
public:
    explicit KeyTable(std::size_t expected) {
        std::size_t capacity = 16;
        while (capacity < expected * 2) {
            capacity *= 2;
        }
        slots_.assign(capacity, kEmpty);
        entries_.reserve(expected);
    }

    static std::size_t hashOf(std::string_view key) { return std::hash<std::string_view>{}(key); }

    // The owner of `key` (whose hashOf is `hash`), recording `owner` as its
    // owner when it is new.
    std::size_t ownerOf(std::string_view key, std::size_t hash, std::size_t owner) {
        std::size_t slot = hash & (slots_.size() - 1);
        while (slots_[slot] != kEmpty) {
            const Entry& e = entries_[slots_[slot]];
            if (e.hash == hash && textOf(e) == key) {
                return e.owner;
            }
            slot = (slot + 1) & (slots_.size() - 1);
        }
        slots_[slot] = entries_.size();
        entries_.push_back({hash, arena_.size(), key.size(), owner});
        arena_.append(key);
        if (entries_.size() * 2 > slots_.size()) {
            grow();
        }
        return owner;
    }

private:
    static constexpr std::size_t kEmpty = static_cast<std::size_t>(-1);
    struct Entry {
        std::size_t hash;
        std::size_t offset; // into arena_, which may move as it grows
        std::size_t length;
        std::size_t owner;
    };

    std::string_view textOf(const Entry& e) const {
        return std::string_view(arena_).substr(e.offset, e.length);
    }

    void grow() {
        slots_.assign(slots_.size() * 2, kEmpty);
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            std::size_t slot = entries_[i].hash & (slots_.size() - 1);
            while (slots_[slot] != kEmpty) {
                slot = (slot + 1) & (slots_.size() - 1);
            }
            slots_[slot] = i;
        }
    }

    std::string arena_;
    std::vector<Entry> entries_;
    std::vector<std::size_t> slots_;
};

} // namespace quillaby
