// The explicit country calling code of a phone number, read with
// libphonenumber's table of codes.
#include "contacts/ContactMatcher.hpp"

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
    static const auto& util = *i18n::phonenumbers::PhoneNumberUtil::GetInstance();
    for (std::size_t length = 1; length <= digits.size(); ++length) {
        const int code = std::stoi(digits.substr(0, length));
        std::string region;
        util.GetRegionCodeForCountryCode(code, &region);
        if (region != "ZZ") {
            return code;
        }
    }
    return 0;
}

} // namespace quillaby::ContactMatcher
