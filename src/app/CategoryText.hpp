// CategoryText: a category's title and summary in the user's language. The
// core keeps the English texts (marked for translation); this is the one
// place the window turns them into shown text.
#pragma once

#include "core/Category.hpp"

#include <QString>

namespace quillaby::CategoryText {

QString title(Category c);
QString summary(Category c);

} // namespace quillaby::CategoryText
