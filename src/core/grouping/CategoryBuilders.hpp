// CategoryBuilders: one builder function per review category, in a table in
// category order, beside the category facts of Category.cpp. Adding a
// category is a value of the enumeration, a row of facts and a builder here.
// Pure and stateless; safe to call from any thread.
#pragma once

#include "core/CategoryResult.hpp"
#include "core/grouping/GroupBuilder.hpp"

#include <map>

namespace quillaby::GroupBuilder {

// Every category's result for these items under these settings. The
// preparation must have been made from these very items.
std::map<Category, CategoryResult> buildCategories(const std::vector<MediaItem>& items,
                                                   const Prepared& prepared,
                                                   const ScanSettings& settings);

} // namespace quillaby::GroupBuilder
