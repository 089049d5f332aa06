#include "app/QtSettingsStore.hpp"

#include "library/IdentifierText.hpp"

namespace quillaby {

namespace {
QString qKey(const std::string& key) {
    return QString::fromStdString(key);
}
} // namespace

QtSettingsStore::QtSettingsStore()
    : settings_(std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                            QStringLiteral("Quillaby"),
                                            QStringLiteral("Quillaby"))) {}

QtSettingsStore::QtSettingsStore(const QString& iniFile)
    : settings_(std::make_unique<QSettings>(iniFile, QSettings::IniFormat)) {}

std::optional<std::int64_t> QtSettingsStore::integer(const std::string& key) const {
    const QVariant value = settings_->value(qKey(key));
    if (!value.isValid()) {
        return std::nullopt;
    }
    bool ok = false;
    const qlonglong n = value.toString().trimmed().toLongLong(&ok);
    return ok ? std::optional<std::int64_t>(n) : std::nullopt;
}

void QtSettingsStore::setInteger(const std::string& key, std::int64_t value) {
    settings_->setValue(qKey(key), static_cast<qlonglong>(value));
    settings_->sync();
}

std::optional<std::string> QtSettingsStore::text(const std::string& key) const {
    const QVariant value = settings_->value(qKey(key));
    if (!value.isValid()) {
        return std::nullopt;
    }
    // Texts such as folder paths may hold any bytes; they are kept escaped.
    return IdentifierText::unescape(value.toString().toStdString());
}

void QtSettingsStore::setText(const std::string& key, const std::string& value) {
    settings_->setValue(qKey(key), QString::fromStdString(IdentifierText::escape(value)));
    settings_->sync();
}

void QtSettingsStore::remove(const std::string& key) {
    settings_->remove(qKey(key));
    settings_->sync();
}

} // namespace quillaby
