// SettingsStore: a small key-value store of the user's settings (integers
// and texts under string keys). The real one wraps QSettings in the app
// layer; newInMemorySettingsStore serves tests. Implementations are safe to
// use from one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace quillaby {

class SettingsStore {
public:
    virtual ~SettingsStore() = default;

    // The integer stored under key; nullopt when nothing (or no integer) is there.
    virtual std::optional<std::int64_t> integer(const std::string& key) const = 0;
    virtual void setInteger(const std::string& key, std::int64_t value) = 0;
    // The text stored under key; nullopt when nothing is there.
    virtual std::optional<std::string> text(const std::string& key) const = 0;
    virtual void setText(const std::string& key, const std::string& value) = 0;
    virtual void remove(const std::string& key) = 0;
};

std::unique_ptr<SettingsStore> newInMemorySettingsStore();

} // namespace quillaby
