// Base64 as the scan cache writes it: the standard alphabet with padding.
// Decoding accepts that form and nothing else, so any other text marks a
// corrupt file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillaby::Base64 {

std::string encode(const std::vector<std::uint8_t>& bytes);
std::optional<std::vector<std::uint8_t>> decode(std::string_view text);

} // namespace quillaby::Base64
