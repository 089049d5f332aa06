#include "contacts/vcard/VCardRecords.hpp"

#include "contacts/ContactLabels.hpp"
#include "contacts/matching/ContactMatcher.hpp"
#include "contacts/ContactsService.hpp"
#include "contacts/OnThreads.hpp"
#include "contacts/vcard/VCardCodec.hpp"
#include "contacts/vcard/VCardText.hpp"

#include <algorithm>
#include <functional>
#include <thread>
#include <unordered_map>

namespace quillaby::VCardRecords {

namespace {

using VCardScan::colonOf;
using VCardScan::trim;

// Display texts remembered per reader; a book uses a handful of labels, and
// a hostile one cannot make the table grow without end.
constexpr std::size_t kMaxCachedLabels = 4096;

// True when `text` gives the key of one of the record's own phone numbers
// (and holds nothing but a number) or e-mail addresses.
bool isOwnNumberOrAddress(const ContactRecord& r, const std::string& text) {
    if (auto key = ContactMatcher::emailKey(text)) {
        for (const auto& e : r.emails) {
            if (ContactMatcher::emailKey(e.value) == key) {
                return true;
            }
        }
    }
    const auto words = ContactMatcher::normName(text);
    const bool numberOnly = std::all_of(words.begin(), words.end(),
                                        [](char c) { return c == ' ' || (c >= '0' && c <= '9'); });
    if (auto key = ContactMatcher::normPhone(text); key && numberOnly) {
        for (const auto& p : r.phones) {
            if (ContactMatcher::normPhone(p.value) == key) {
                return true;
            }
        }
    }
    return false;
}

// The properties a record is made of.
enum class Kind { other, version, n, fn, org, tel, email, kind, showAs, label, uid };

Kind kindOf(std::string_view name) {
    static constexpr std::pair<std::string_view, Kind> kNames[] = {
        {"N", Kind::n},
        {"FN", Kind::fn},
        {"ORG", Kind::org},
        {"TEL", Kind::tel},
        {"EMAIL", Kind::email},
        {"UID", Kind::uid},
        {"KIND", Kind::kind},
        {"VERSION", Kind::version},
        {"X-ABLABEL", Kind::label},
        {"X-ABSHOWAS", Kind::showAs},
    };
    for (const auto& [text, kind] : kNames) {
        if (VCard::sameName(name, text)) {
            return kind;
        }
    }
    return Kind::other;
}

// The header of a logical line split as VCardCodec reads it: the first
// piece (up to a semicolon outside quotes) is [group.]name, the rest the
// parameters.
struct Head {
    std::string_view group;
    std::string_view name;
    std::string_view params; // from the semicolon on
};

Head splitHead(std::string_view head) {
    bool quoted = false;
    std::size_t i = 0;
    for (; i < head.size(); ++i) {
        if (head[i] == '"') {
            quoted = !quoted;
        } else if (head[i] == ';' && !quoted) {
            break;
        }
    }
    Head h;
    h.params = head.substr(i);
    h.name = trim(head.substr(0, i));
    if (const auto dot = h.name.rfind('.'); dot != std::string_view::npos) {
        h.group = h.name.substr(0, dot);
        h.name = h.name.substr(dot + 1);
    }
    return h;
}

bool containsNoCase(std::string_view text, std::string_view word) {
    return std::search(text.begin(), text.end(), word.begin(), word.end(), [](char a, char b) {
               return (a >= 'A' && a <= 'Z' ? a + 32 : a) == (b >= 'A' && b <= 'Z' ? b + 32 : b);
           }) != text.end();
}

bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// One property of a record, as views of the input.
struct Prop {
    Kind kind;
    std::string_view group;
    std::string_view params;
    std::string_view value;
};

// True when the value's text is its bytes as they stand: no quoted-printable,
// no charset, no escapes, valid UTF-8, and parameters read as written (no
// quotes, no 4.0 ^-escapes). VCardCodec::text gives the bytes unchanged then.
bool isPlain(std::string_view head, const Head& h, std::string_view value, bool v40) {
    if (head.find('"') != std::string_view::npos ||
        (v40 && h.params.find('^') != std::string_view::npos) ||
        value.find('\\') != std::string_view::npos) {
        return false;
    }
    if (!h.params.empty() &&
        (containsNoCase(h.params, "CHARSET") || containsNoCase(h.params, "ENCODING") ||
         containsNoCase(h.params, "QUOTED-PRINTABLE"))) {
        return false;
    }
    return isAscii(value) || VCardText::isValidUtf8(value);
}

// Part `index` of a structured value without escapes.
std::string_view component(std::string_view value, std::size_t index) {
    for (std::size_t k = 0; k < index; ++k) {
        const auto semicolon = value.find(';');
        if (semicolon == std::string_view::npos) {
            return {};
        }
        value.remove_prefix(semicolon + 1);
    }
    return value.substr(0, value.find(';'));
}

struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
using LabelCache = std::unordered_map<std::string, std::string, Hash, std::equal_to<>>;

} // namespace

ContactRecord record(std::string id, Fields f) {
    ContactRecord r;
    r.id = std::move(id);
    r.organization = std::move(f.organization);
    r.phones = std::move(f.phones);
    r.emails = std::move(f.emails);
    if (f.organisationCard) {
        return r; // matched by its organisation, never as a person
    }
    r.givenName = std::move(f.givenName);
    r.familyName = std::move(f.familyName);
    if (r.givenName.empty() && r.familyName.empty() && f.formattedName) {
        // 4.0 lets a card carry only its formatted name (and some writers
        // leave N empty). That name is no person's when it repeats the
        // organisation (a company's card) or the card's own number or
        // address (what some writers put there for a nameless card).
        auto& formatted = *f.formattedName;
        const auto name = ContactMatcher::normName(formatted);
        if (name != ContactMatcher::normName(r.organization) &&
            !isOwnNumberOrAddress(r, formatted)) {
            r.givenName = std::move(formatted);
        }
    }
    return r;
}

struct Reader::State {
    std::string_view bytes;
    std::vector<Card>* out = nullptr;
    std::size_t left = 0; // cards still wanted from this input
    std::size_t cardBegin = 0;
    std::vector<VCardScan::Unit> units;
    std::vector<Prop> props;
    VCard card; // the wanted properties of a card that is not plain
    LabelCache byParams;
    LabelCache byLabel;
    std::string uncached;

    void gap(std::string_view) {}
    void lead(std::string_view) {}
    void open(const VCardScan::Line& line) {
        cardBegin = static_cast<std::size_t>(line.bytes.data() - bytes.data());
    }

    // Only the properties of a record are needed whole.
    bool joins(std::string_view line) const {
        return kindOf(splitHead(line.substr(0, colonOf(line))).name) != Kind::other;
    }

    void close(std::span<VCardScan::Unit> cardUnits, const VCardScan::Line*, std::size_t end) {
        if (left == 0) {
            return;
        }
        --left;
        Card& c = out->emplace_back();
        c.begin = cardBegin;
        c.end = end;
        const auto version = VCardScan::versionOf(cardUnits);
        const bool v40 = version == "4.0";
        props.clear();
        bool plain = true;
        for (const auto& u : cardUnits) {
            const auto logical = u.logical();
            const auto colon = colonOf(logical);
            if (colon == std::string_view::npos) {
                continue;
            }
            const auto head = logical.substr(0, colon);
            const Head h = splitHead(head);
            const Kind kind = kindOf(h.name);
            if (kind == Kind::other || kind == Kind::version) {
                continue;
            }
            const auto value = logical.substr(colon + 1);
            if (!isPlain(head, h, value, v40)) {
                plain = false;
                break;
            }
            props.push_back({kind, h.group, h.params, value});
        }
        if (plain) {
            fromViews(c, v40);
        } else {
            fromCard(c, cardUnits, version);
        }
    }

    const std::string& remembered(LabelCache& cache, std::string_view key,
                                  const std::function<std::string()>& make) {
        if (auto it = cache.find(key); it != cache.end()) {
            return it->second;
        }
        if (cache.size() < kMaxCachedLabels) {
            return cache.emplace(std::string(key), make()).first->second;
        }
        uncached = make();
        return uncached;
    }

    // The display label of a number or address (ContactLabels::stored, then
    // ContactsService::labelText).
    std::string labelOf(const Prop& p, bool v40) {
        if (!p.group.empty()) {
            for (const auto& l : props) {
                if (l.kind == Kind::label && VCard::sameName(l.group, p.group)) {
                    return remembered(byLabel, l.value,
                                      [&] { return ContactsService::labelText(l.value); });
                }
            }
        }
        if (p.params.empty()) {
            return {};
        }
        // The parameters decide alone: read them as the full reader does.
        return remembered(byParams, p.params, [&] {
            VCard::Property property;
            VCardScan::parseLogical(property, "X" + std::string(p.params) + ":", v40);
            return ContactsService::labelText(ContactLabels::stored(VCard(), property));
        });
    }

    void fromViews(Card& c, bool v40) {
        Fields f;
        const Prop* n = nullptr;
        const Prop* fn = nullptr;
        const Prop* org = nullptr;
        const Prop* uid = nullptr;
        for (const auto& p : props) {
            switch (p.kind) {
            case Kind::n:
                n = n ? n : &p;
                break;
            case Kind::fn:
                fn = fn ? fn : &p;
                break;
            case Kind::org:
                org = org ? org : &p;
                break;
            case Kind::uid:
                uid = uid ? uid : &p;
                break;
            case Kind::tel: {
                auto value = p.value;
                if (value.size() > 4 && VCard::sameName(value.substr(0, 4), "tel:")) {
                    value.remove_prefix(4);
                }
                f.phones.push_back({labelOf(p, v40), std::string(value)});
                break;
            }
            case Kind::email:
                f.emails.push_back({labelOf(p, v40), std::string(p.value)});
                break;
            case Kind::kind:
            case Kind::showAs:
                f.organisationCard = f.organisationCard || VCard::sameName(p.value, "org") ||
                                     VCard::sameName(p.value, "organization") ||
                                     VCard::sameName(p.value, "company");
                break;
            default:
                break;
            }
        }
        if (org) {
            f.organization = component(org->value, 0);
        }
        if (n) {
            f.familyName = component(n->value, 0);
            f.givenName = component(n->value, 1);
        }
        if (fn) {
            f.formattedName = std::string(fn->value);
        }
        if (uid) {
            setUid(c, uid->value);
        }
        c.record = record({}, std::move(f));
    }

    // A card with encoded values: its wanted properties read whole, then
    // turned into a record as any card is.
    void fromCard(Card& c, std::span<VCardScan::Unit> cardUnits, std::string_view version) {
        card = VCard();
        card.version = std::string(version);
        const bool v40 = version == "4.0";
        for (const auto& u : cardUnits) {
            const auto logical = u.logical();
            const auto colon = colonOf(logical);
            if (colon == std::string_view::npos) {
                continue;
            }
            const Kind kind = kindOf(splitHead(logical.substr(0, colon)).name);
            if (kind != Kind::other && kind != Kind::version) {
                VCardScan::parseLogical(card.properties.emplace_back(), logical, v40);
            }
        }
        if (const auto i = card.find("UID"); i != std::string::npos) {
            setUid(c, VCardCodec::text(card.properties[i]));
        }
        c.record = ContactsService::record({}, card);
    }

    static void setUid(Card& c, std::string_view text) {
        while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
            text.remove_suffix(1);
        }
        c.uid.assign(text);
    }
};

Reader::Reader() : state_(std::make_unique<State>()) {}
Reader::~Reader() = default;

bool Reader::read(std::string_view bytes, std::vector<Card>& out, std::size_t limit) {
    state_->bytes = bytes;
    state_->out = &out;
    state_->left = limit;
    return VCardScan::scan(bytes, *state_, state_->units);
}

std::vector<Card> read(std::string_view bytes) {
    auto cuts = VCardScan::pieceCuts(bytes);
    std::vector<Card> out;
    if (cuts.size() < 2) {
        Reader().read(bytes, out);
        return out;
    }
    cuts.push_back(bytes.size());
    const std::size_t pieces = cuts.size() - 1;
    std::vector<std::vector<Card>> parts(pieces);
    std::vector<char> endedInCard(pieces); // not vector<bool>: one element per thread
    const auto work = [&](std::size_t k) {
        endedInCard[k] = Reader().read(bytes.substr(cuts[k], cuts[k + 1] - cuts[k]), parts[k]);
    };
    onThreads(pieces, work);
    for (std::size_t k = 0; k + 1 < pieces; ++k) {
        if (endedInCard[k]) {
            Reader().read(bytes, out); // a cut inside a card (an AGENT's nested card)
            return out;
        }
    }
    std::size_t total = 0;
    for (const auto& p : parts) {
        total += p.size();
    }
    out.reserve(total);
    for (std::size_t k = 0; k < pieces; ++k) {
        for (auto& c : parts[k]) {
            c.begin += cuts[k];
            c.end += cuts[k];
            out.push_back(std::move(c));
        }
    }
    return out;
}

} // namespace quillaby::VCardRecords
