#include "TextOrder.hpp"

#include <cstdlib>
#include <memory>
#include <utf8proc.h>

namespace quillaby {

namespace {

bool isAscii(std::string_view s) {
    for (unsigned char c : s) {
        if (c >= 0x80) {
            return false;
        }
    }
    return true;
}

} // namespace

std::string composed(std::string_view text) {
    if (isAscii(text)) {
        return std::string(text);
    }
    utf8proc_uint8_t* out = nullptr;
    const auto len =
        utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(text.data()),
                     static_cast<utf8proc_ssize_t>(text.size()), &out,
                     static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE));
    if (len < 0) {
        return std::string(text);
    }
    std::unique_ptr<utf8proc_uint8_t, decltype(&std::free)> owned(out, &std::free);
    return std::string(reinterpret_cast<const char*>(out), static_cast<size_t>(len));
}

bool textLess(std::string_view a, std::string_view b) {
    // UTF-8 byte order is code-point order, so ASCII (the common case) needs
    // no normalisation.
    if (isAscii(a) && isAscii(b)) {
        return a < b;
    }
    const std::string ca = composed(a);
    const std::string cb = composed(b);
    if (ca != cb) {
        return ca < cb;
    }
    return a < b;
}

} // namespace quillaby
