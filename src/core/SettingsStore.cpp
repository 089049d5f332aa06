#include "SettingsStore.hpp"

#include <map>
#include <variant>

namespace quillaby {

namespace {

class InMemorySettingsStore final : public SettingsStore {
public:
    std::optional<std::int64_t> integer(const std::string& key) const override {
        auto it = values_.find(key);
        if (it == values_.end()) {
            return std::nullopt;
        }
        if (auto* v = std::get_if<std::int64_t>(&it->second)) {
            return *v;
        }
        return std::nullopt;
    }
    void setInteger(const std::string& key, std::int64_t value) override { values_[key] = value; }
    std::optional<std::string> text(const std::string& key) const override {
        auto it = values_.find(key);
        if (it == values_.end()) {
            return std::nullopt;
        }
        if (auto* v = std::get_if<std::string>(&it->second)) {
            return *v;
        }
        return std::to_string(std::get<std::int64_t>(it->second));
    }
    void setText(const std::string& key, const std::string& value) override {
        values_[key] = value;
    }
    void remove(const std::string& key) override { values_.erase(key); }

private:
    std::map<std::string, std::variant<std::int64_t, std::string>> values_;
};

} // namespace

std::unique_ptr<SettingsStore> newInMemorySettingsStore() {
    return std::make_unique<InMemorySettingsStore>();
}

} // namespace quillaby
