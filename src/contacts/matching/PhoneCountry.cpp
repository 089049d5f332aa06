// The explicit country calling code of a phone number, read with
// libphonenumber's table of codes.
#include "contacts/matching/ContactMatcher.hpp"

#include <array>
#include <phonenumbers/phonenumberutil.h>

namespace quillaby::ContactMatcher {

int countryCode(std::string_view number) {
    std::size_t i = 0;
    while (i < number.size() && (number[i] == ' ' || number[i] == '\t')) {
        ++i;
    }
    // "+44…" or the international prefix most countries dial, "0044…".
    if (number.substr(i, 1) == "+") {
        ++i;
    } else if (number.substr(i, 2) == "00") {
        i += 2;
    } else {
        return 0;
    }
    std::string digits;
    for (; i < number.size() && digits.size() < 3; ++i) {
        const char c = number[i];
        if (c >= '0' && c <= '9') {
            digits += c;
        } else if (c != ' ' && c != '-' && c != '.' && c != '(' && c != ')') {
            break;
        }
    }
    // Calling codes are prefix-free: the first known prefix is the code.
    // Which codes are known is asked once: the library's answer builds a
    // text for every call, and grouping asks for every number of a book.
    static const std::array<bool, 1000> known = [] {
        const auto& util = *i18n::phonenumbers::PhoneNumberUtil::GetInstance();
        std::array<bool, 1000> table{};
        for (int code = 1; code < 1000; ++code) {
            std::string region;
            util.GetRegionCodeForCountryCode(code, &region);
            table[static_cast<std::size_t>(code)] = region != "ZZ";
        }
        return table;
    }();
    int code = 0;
    for (const char c : digits) {
        code = code * 10 + (c - '0');
        if (known[static_cast<std::size_t>(code)]) {
            return code;
        }
    }
    return 0;
}

} // namespace quillaby::ContactMatcher
