#include "app/CategoryText.hpp"

#include <QCoreApplication>
#include <string>

namespace quillaby::CategoryText {

namespace {

QString translated(std::string_view english) {
    return QCoreApplication::translate("Category", std::string(english).c_str());
}

} // namespace

QString title(Category c) {
    return translated(quillaby::title(c));
}

QString summary(Category c) {
    return translated(quillaby::summary(c));
}

} // namespace quillaby::CategoryText
