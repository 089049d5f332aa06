#include "contacts/matching/ContactMatcher.hpp"

#include "contacts/matching/KeyTable.hpp"
#include "contacts/OnThreads.hpp"
#include "core/AsciiCase.hpp"
#include "core/grouping/UnionFind.hpp"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <utf8proc.h>

namespace quillaby::ContactMatcher {

namespace {

// Digits a phone key keeps: enough for a national number, so a country
// prefix or trunk zero in front of it does not matter.
constexpr std::size_t kPhoneKeyDigits = 10;
// Fewer digits than this are service or extension numbers, never a key.
constexpr std::size_t kPhoneMinDigits = 7;
// Shortest name or e-mail key, in user-perceived characters.
constexpr std::size_t kMinKeyCharacters = 2;
constexpr std::size_t kMinEmailCharacters = 3;

bool isAscii(std::string_view text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

// One decoded step of UTF-8: the code point, or -1 for an invalid byte, and
// how many bytes it took.
struct Step {
    utf8proc_int32_t cp;
    std::size_t length;
};

Step decode(std::string_view text, std::size_t at) {
    utf8proc_int32_t cp = -1;
    const auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data() + at),
                                    static_cast<utf8proc_ssize_t>(text.size() - at), &cp);
    if (n <= 0) {
        return {-1, 1};
    }
    return {cp, static_cast<std::size_t>(n)};
}

void append(std::string& out, utf8proc_int32_t cp) {
    utf8proc_uint8_t buf[4];
    const auto n = utf8proc_encode_char(cp, buf);
    out.append(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(n));
}

bool isWordCharacter(utf8proc_int32_t cp) {
    switch (utf8proc_category(cp)) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO:
    case UTF8PROC_CATEGORY_ND:
    case UTF8PROC_CATEGORY_NL:
    case UTF8PROC_CATEGORY_NO:
        return true;
    default:
        return false;
    }
}

bool isSpaceOrLineBreak(utf8proc_int32_t cp) {
    if ((cp >= 0x09 && cp <= 0x0D) || cp == 0x85) {
        return true;
    }
    switch (utf8proc_category(cp)) {
    case UTF8PROC_CATEGORY_ZS:
    case UTF8PROC_CATEGORY_ZL:
    case UTF8PROC_CATEGORY_ZP:
        return true;
    default:
        return false;
    }
}

// Compatibility (width) mapping, case folding and removal of combining
// marks in one pass; default-ignorable characters (soft hyphens, joiners)
// vanish rather than split a word. Invalid bytes become spaces first, since
// utf8proc refuses invalid input as a whole.
std::string fold(std::string_view text) {
    if (isAscii(text)) {
        // Nothing to map, fold or strip in ASCII beyond the case.
        std::string lowered(text);
        for (char& c : lowered) {
            c = asciiLower(c);
        }
        return lowered;
    }
    std::string valid;
    valid.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const Step s = decode(text, i);
        if (s.cp < 0) {
            valid += ' ';
        } else {
            valid.append(text.substr(i, s.length));
        }
        i += s.length;
    }
    utf8proc_uint8_t* mapped = nullptr;
    const auto options =
        static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPAT | UTF8PROC_COMPOSE |
                                       UTF8PROC_CASEFOLD | UTF8PROC_STRIPMARK | UTF8PROC_IGNORE);
    const auto n = utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(valid.data()),
                                static_cast<utf8proc_ssize_t>(valid.size()), &mapped, options);
    if (n < 0) {
        return valid; // cannot happen for valid input; keep the text unfolded
    }
    std::unique_ptr<utf8proc_uint8_t, decltype(&std::free)> owner(mapped, &std::free);
    return std::string(reinterpret_cast<const char*>(mapped), static_cast<std::size_t>(n));
}

template <typename Keys> bool anyShared(const std::vector<ContactRecord>& members, Keys keysOf) {
    std::unordered_set<std::string> seen;
    for (const auto& m : members) {
        // A member's own keys form a set, so a repeated value never matches
        // itself.
        std::unordered_set<std::string> own;
        keysOf(m, own);
        for (const auto& k : own) {
            if (seen.contains(k)) {
                return true;
            }
        }
        seen.insert(own.begin(), own.end());
    }
    return false;
}

// Phone keys with their explicit country codes: a key matches one already
// seen unless both state different codes.
bool anyPhoneShared(const std::vector<ContactRecord>& members) {
    std::unordered_map<std::string, std::vector<int>> seen; // key → codes
    for (const auto& m : members) {
        std::vector<std::pair<std::string, int>> own;
        for (const auto& p : m.phones) {
            if (auto k = normPhone(p.value)) {
                own.emplace_back(std::move(*k), countryCode(p.value));
            }
        }
        for (const auto& entry : own) {
            const int code = entry.second; // a plain local: clang 14 cannot capture a binding
            const auto it = seen.find(entry.first);
            if (it != seen.end() && std::any_of(it->second.begin(), it->second.end(), [&](int c) {
                    return c == 0 || code == 0 || c == code;
                })) {
                return true;
            }
        }
        for (auto& [key, code] : own) {
            seen[key].push_back(code);
        }
    }
    return false;
}

} // namespace

std::size_t characterCount(std::string_view text) {
    if (isAscii(text)) {
        // Every ASCII character stands alone except CR LF, which is one.
        std::size_t pairs = 0;
        for (std::size_t i = 1; i < text.size(); ++i) {
            pairs += text[i - 1] == '\r' && text[i] == '\n' ? 1 : 0;
        }
        return text.size() - pairs;
    }
    std::size_t count = 0;
    utf8proc_int32_t state = 0;
    utf8proc_int32_t previous = -1;
    for (std::size_t i = 0; i < text.size();) {
        const Step s = decode(text, i);
        i += s.length;
        if (s.cp < 0) {
            ++count;
            previous = -1;
            state = 0;
            continue;
        }
        if (previous < 0 || utf8proc_grapheme_break_stateful(previous, s.cp, &state)) {
            ++count;
        }
        previous = s.cp;
    }
    return count;
}

std::string normName(std::string_view text) {
    const std::string folded = fold(text);
    // Words are written one after another into `letters`, each ended by a
    // space, then sorted as views into it.
    std::string letters;
    letters.reserve(folded.size() + 1);
    std::vector<std::pair<std::size_t, std::size_t>> spans; // start, length
    std::size_t start = 0;
    for (std::size_t i = 0; i < folded.size();) {
        const auto byte = static_cast<unsigned char>(folded[i]);
        if (byte < 0x80) {
            // ASCII: letters and digits are the word characters (and fold
            // left no capitals), which saves asking utf8proc for each.
            if ((byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
                (byte >= 'A' && byte <= 'Z')) {
                letters += asciiLower(static_cast<char>(byte));
            } else if (letters.size() > start) {
                spans.emplace_back(start, letters.size() - start);
                start = letters.size();
            }
            ++i;
            continue;
        }
        const Step s = decode(folded, i);
        i += s.length;
        if (s.cp >= 0 && isWordCharacter(s.cp)) {
            append(letters, utf8proc_tolower(s.cp));
        } else if (letters.size() > start) {
            spans.emplace_back(start, letters.size() - start);
            start = letters.size();
        }
    }
    if (letters.size() > start) {
        spans.emplace_back(start, letters.size() - start);
    }
    std::vector<std::string_view> words;
    words.reserve(spans.size());
    for (const auto& [from, length] : spans) {
        words.push_back(std::string_view(letters).substr(from, length));
    }
    // Byte order of UTF-8 is code-point order.
    std::sort(words.begin(), words.end());
    std::string joined;
    joined.reserve(letters.size() + words.size());
    for (const auto& w : words) {
        if (!joined.empty()) {
            joined += ' ';
        }
        joined += w;
    }
    return joined;
}

std::optional<std::string> nameKey(const ContactRecord& contact) {
    std::string person = contact.givenName;
    person += ' ';
    person += contact.familyName;
    std::string key = normName(person);
    if (characterCount(key) >= kMinKeyCharacters) {
        return key;
    }
    if (!contact.givenName.empty() || !contact.familyName.empty()) {
        return std::nullopt;
    }
    std::string org = normName(contact.organization);
    if (characterCount(org) >= kMinKeyCharacters) {
        return "org:" + org;
    }
    return std::nullopt;
}

std::optional<std::string> normPhone(std::string_view number) {
    std::string digits;
    for (const char c : number) {
        if (c >= '0' && c <= '9') {
            digits += c;
        }
    }
    if (digits.size() < kPhoneMinDigits) {
        return std::nullopt;
    }
    if (digits.size() > kPhoneKeyDigits) {
        digits.erase(0, digits.size() - kPhoneKeyDigits);
    }
    return digits;
}

bool PhoneSet::insert(std::string_view number) {
    auto key = normPhone(number);
    if (!key) {
        return texts_.emplace(number).second;
    }
    const int code = countryCode(number);
    auto& codes = codes_[*key];
    for (const int c : codes) {
        if (c == 0 || code == 0 || c == code) {
            return false;
        }
    }
    codes.push_back(code);
    return true;
}

std::optional<std::string> emailKey(std::string_view address) {
    if (isAscii(address)) {
        // The white space of ASCII is tab to carriage return and the space.
        const auto isSpace = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
        std::size_t begin = 0;
        std::size_t end = address.size();
        while (begin < end && isSpace(address[begin])) {
            ++begin;
        }
        while (end > begin && isSpace(address[end - 1])) {
            --end;
        }
        std::string lowered(address.substr(begin, end - begin));
        for (char& c : lowered) {
            c = asciiLower(c);
        }
        if (lowered.find('@') == std::string::npos ||
            characterCount(lowered) < kMinEmailCharacters) {
            return std::nullopt;
        }
        return lowered;
    }
    // Trim: find the first and the end of the last character that is not
    // white space or a line break.
    std::size_t begin = address.size();
    std::size_t end = 0;
    for (std::size_t i = 0; i < address.size();) {
        const Step s = decode(address, i);
        if (s.cp < 0 || !isSpaceOrLineBreak(s.cp)) {
            begin = std::min(begin, i);
            end = i + s.length;
        }
        i += s.length;
    }
    if (begin >= end) {
        return std::nullopt;
    }
    const std::string_view trimmed = address.substr(begin, end - begin);
    std::string lowered;
    lowered.reserve(trimmed.size());
    for (std::size_t i = 0; i < trimmed.size();) {
        const Step s = decode(trimmed, i);
        if (s.cp < 0) {
            lowered += trimmed[i];
        } else {
            append(lowered, utf8proc_tolower(s.cp));
        }
        i += s.length;
    }
    if (lowered.find('@') == std::string::npos || characterCount(lowered) < kMinEmailCharacters) {
        return std::nullopt;
    }
    return lowered;
}

std::vector<std::string> reasons(const std::vector<ContactRecord>& members) {
    std::vector<std::string> out;
    const bool sameName = anyShared(members, [](const ContactRecord& m, auto& keys) {
        if (auto k = nameKey(m)) {
            keys.insert(std::move(*k));
        }
    });
    const bool samePhone = anyPhoneShared(members);
    const bool sameEmail = anyShared(members, [](const ContactRecord& m, auto& keys) {
        for (const auto& e : m.emails) {
            if (auto k = emailKey(e.value)) {
                keys.insert(std::move(*k));
            }
        }
    });
    if (sameName) {
        out.emplace_back(kSameName);
    }
    if (samePhone) {
        out.emplace_back(kSamePhone);
    }
    if (sameEmail) {
        out.emplace_back(kSameEmail);
    }
    return out;
}

namespace {

// Grouping makes its keys on every core for at least this many contacts
// each (below that a thread costs more than it saves), then joins them in
// input order on one.
constexpr std::size_t kMaxKeyThreads = 4;
constexpr std::size_t kContactsPerKeyThread = 4096;

// The keys of some contacts, in the order they are offered: each contact's
// name key, its phone keys, then its e-mail keys.
struct Keys {
    struct Key {
        std::size_t contact;
        std::size_t hash; // KeyTable::hashOf the text
        std::size_t offset;
        std::size_t length;
        int code;  // a phone's explicit country code, 0 for none
        char kind; // 'n' name, 'p' phone, 'e' e-mail; names and e-mails share
                   // one table, their texts starting with the kind
    };
    std::string arena;
    std::vector<Key> keys;

    void add(std::size_t contact, char kind, std::string_view text, int code = 0) {
        const std::size_t offset = arena.size();
        if (kind != 'p') {
            arena += kind;
        }
        arena += text;
        const std::size_t length = arena.size() - offset;
        keys.push_back({contact, KeyTable::hashOf(std::string_view(arena).substr(offset, length)),
                        offset, length, code, kind});
    }

    void of(const std::vector<ContactRecord>& contacts, std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            const ContactRecord& c = contacts[i];
            if (auto k = nameKey(c)) {
                add(i, 'n', *k);
            }
            for (const auto& p : c.phones) {
                if (auto k = normPhone(p.value)) {
                    add(i, 'p', *k, countryCode(p.value));
                }
            }
            for (const auto& e : c.emails) {
                if (auto k = emailKey(e.value)) {
                    add(i, 'e', *k);
                }
            }
        }
    }
};

} // namespace

std::vector<ContactGroup> groups(const std::vector<ContactRecord>& contacts) {
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t parts = std::min(
        {cores, kMaxKeyThreads, std::max<std::size_t>(1, contacts.size() / kContactsPerKeyThread)});
    std::vector<Keys> keys(parts);
    onThreads(parts, [&](std::size_t part) {
        keys[part].of(contacts, contacts.size() * part / parts,
                      contacts.size() * (part + 1) / parts);
    });

    // Only contacts that share a key reach the union-find: a contact that
    // shares nothing would be a set of one, which is never listed anyway.
    UnionFind sets;
    KeyTable owners(contacts.size() * 2);
    // A phone key leads to the first contact that had it with each explicit
    // country code (0: none): a number joins those whose code does not
    // contradict its own.
    KeyTable phoneSlots(contacts.size());
    std::vector<std::vector<std::pair<int, std::size_t>>> byCode;
    const auto offerPhone = [&](std::size_t i, std::string_view k, std::size_t hash, int code) {
        const std::size_t slot = phoneSlots.ownerOf(k, hash, byCode.size());
        if (slot == byCode.size()) {
            byCode.emplace_back();
        }
        auto& firsts = byCode[slot];
        bool known = false;
        for (const auto& [c, first] : firsts) {
            if ((c == 0 || code == 0 || c == code) && first != i) {
                sets.unite(contacts[first].id, contacts[i].id);
            }
            known = known || c == code;
        }
        if (!known) {
            firsts.emplace_back(code, i);
        }
    };
    for (const auto& part : keys) {
        for (const auto& k : part.keys) {
            const auto text = std::string_view(part.arena).substr(k.offset, k.length);
            if (k.kind == 'p') {
                offerPhone(k.contact, text, k.hash, k.code);
            } else if (const std::size_t first = owners.ownerOf(text, k.hash, k.contact);
                       first != k.contact) {
                sets.unite(contacts[first].id, contacts[k.contact].id);
            }
        }
    }

    // The first record with an id is the one shown; a later record with the
    // same id is the same contact read twice and is not listed again, so a
    // contact is never grouped with itself.
    std::unordered_map<std::string_view, const ContactRecord*> byId;
    std::vector<std::string> order;
    for (const auto& c : contacts) {
        if (sets.knows(c.id) && byId.emplace(c.id, &c).second) {
            order.push_back(c.id);
        }
    }

    std::vector<ContactGroup> out;
    for (const auto& ids : sets.groups(order)) {
        ContactGroup g;
        g.members.reserve(ids.size());
        for (const auto& id : ids) {
            g.members.push_back(*byId.at(id));
        }
        g.reasons = reasons(g.members);
        out.push_back(std::move(g));
    }
    return out;
}

} // namespace quillaby::ContactMatcher
