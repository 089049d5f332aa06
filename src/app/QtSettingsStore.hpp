// QtSettingsStore: the real SettingsStore, over QSettings in the INI file
// ~/.config/Quillaby/Quillaby.conf. Keys are used as given; a key with a
// slash ("library/root") lands in that group. Writes are flushed at once so
// that the command-line companion sees them. Use from one thread at a time.
#pragma once

#include "core/SettingsStore.hpp"

#include <memory>
#include <QSettings>
#include <QString>

namespace quillaby {

class QtSettingsStore final : public SettingsStore {
public:
    // The user's settings file.
    QtSettingsStore();
    // Another INI file (tests, a profile of one's own).
    explicit QtSettingsStore(const QString& iniFile);

    std::optional<std::int64_t> integer(const std::string& key) const override;
    void setInteger(const std::string& key, std::int64_t value) override;
    std::optional<std::string> text(const std::string& key) const override;
    void setText(const std::string& key, const std::string& value) override;
    void remove(const std::string& key) override;

private:
    std::unique_ptr<QSettings> settings_;
};

} // namespace quillaby
