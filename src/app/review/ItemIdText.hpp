// ItemIdText: the one spelling of item identifiers between C++ and QML.
// Identifiers are file paths below the library root (any bytes but NUL), so
// QString::fromStdString would lose the bytes that are not UTF-8 and a photo
// named with byte 0xE9 could never be marked or deleted. The text form is
// IdentifierText's (the scan cache's): valid UTF-8 is kept as it reads, each
// stray byte becomes one private-use code point. fromText(toText(id)) == id
// for every byte string. Pure; safe from any thread.
#pragma once

#include <QString>
#include <QStringList>
#include <set>
#include <string>

namespace quillaby::ItemIdText {

QString toText(const std::string& id);
// The identifier's bytes; a text that no toText made gives bytes that name
// no item.
std::string fromText(const QString& text);

QStringList toTexts(const std::set<std::string>& ids);
std::set<std::string> fromTexts(const QStringList& texts);

} // namespace quillaby::ItemIdText
