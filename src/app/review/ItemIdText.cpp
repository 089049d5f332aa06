#include "app/review/ItemIdText.hpp"

#include "library/IdentifierText.hpp"

namespace quillaby::ItemIdText {

QString toText(const std::string& id) {
    return QString::fromStdString(IdentifierText::escape(id));
}

std::string fromText(const QString& text) {
    return IdentifierText::unescape(text.toStdString());
}

QStringList toTexts(const std::set<std::string>& ids) {
    QStringList out;
    out.reserve(qsizetype(ids.size()));
    for (const auto& id : ids)
        out << toText(id);
    return out;
}

std::set<std::string> fromTexts(const QStringList& texts) {
    std::set<std::string> out;
    for (const auto& text : texts)
        out.insert(fromText(text));
    return out;
}

} // namespace quillaby::ItemIdText
