// The round trip a merge must survive, shared by the merge tests and the
// vCard fuzzer: a card is merged into a slim copy of itself (its names and
// the numbers and addresses a search reads, so the slim copy is kept and the
// full card removed), the merged card is written and read again, and every
// value of both inputs must be in it: list values by their duplicate keys,
// notes as paragraphs, categories one by one, every other property by its
// name and value. Not carried, by design: what a card holds once (the kept
// card's stays), the card's own identity and structure (a stray END:VCARD
// property would end the card), and lines whose names other readers reject. Header-only; returns
// what is missing, empty when nothing is.
#pragma once

#include "contacts/ContactsService.hpp"
#include "contacts/matching/ContactMatcher.hpp"
#include "contacts/stores/InMemoryContactStore.hpp"
#include "contacts/vcard/VCardCodec.hpp"
#include "contacts/vcard/VCardMapping.hpp"

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace quillaby::MergeRoundTrip {

inline std::string upperName(const VCard::Property& p) {
    std::string out = p.name;
    for (char& c : out) {
        c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
    }
    return out;
}

inline bool heldOnce(const std::string& name) {
    static const std::set<std::string> names = {
        "BEGIN",      "END",       "VERSION",     "UID",          "REV",  "PRODID",
        "N",          "FN",        "KIND",        "GENDER",       "BDAY", "X-ABUID",
        "X-ABSHOWAS", "X-ABLABEL", "SORT-STRING", "CLIENTPIDMAP", "AGENT"};
    return names.count(name) > 0;
}

inline std::string lineFeeds(std::string text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
            out += text[i];
        }
    }
    return out;
}

// The values of `input` that `merged` lacks, as "NAME: value" texts.
inline std::vector<std::string> missing(const VCard& input, const VCard& merged) {
    using VCardMapping::List;
    constexpr List kLists[] = {
        List::dates,  List::socialProfiles, List::instantMessages, List::relations,
        List::phones, List::emails,         List::postalAddresses, List::urls};
    std::set<std::string> values;
    std::string notes;
    for (const auto& p : merged.properties) {
        values.insert(upperName(p) + "|" + VCardMapping::valueKey(p));
        if (upperName(p) == "NOTE") {
            notes += lineFeeds(VCardCodec::text(p)) + "\n";
        }
    }
    std::set<std::string> categories;
    for (const auto& c : VCardMapping::categories(merged)) {
        categories.insert(ContactMatcher::normName(c));
    }
    std::vector<std::string> out;
    for (std::size_t i = 0; i < input.properties.size(); ++i) {
        const auto& p = input.properties[i];
        const auto name = upperName(p);
        if (!VCardMapping::hasValidName(p) || heldOnce(name) ||
            VCardMapping::isCompanion(input, p)) {
            continue;
        }
        bool found = false;
        if (VCardMapping::isListValue(p)) {
            for (auto field : kLists) {
                const auto items = VCardMapping::items(input, field);
                if (std::find(items.begin(), items.end(), i) == items.end()) {
                    continue;
                }
                const auto key = VCardMapping::key(input, field, i);
                for (auto j : VCardMapping::items(merged, field)) {
                    found = found || VCardMapping::key(merged, field, j) == key;
                }
                if (field == List::phones) {
                    // Numbers that differ only in writing are one number.
                    ContactMatcher::PhoneSet phones;
                    for (auto j : VCardMapping::items(merged, field)) {
                        phones.insert(VCardMapping::value(merged, j));
                    }
                    found = found || !phones.insert(VCardMapping::value(input, i));
                }
            }
        } else if (name == "NOTE") {
            // 2.1 writes line breaks as CR LF.
            found = notes.find(lineFeeds(VCardCodec::text(p))) != std::string::npos;
        } else if (name == "CATEGORIES") {
            found = true;
            VCard one;
            one.version = input.version;
            one.properties = {p};
            for (const auto& c : VCardMapping::categories(one)) {
                found = found && categories.count(ContactMatcher::normName(c)) > 0;
            }
        } else {
            found = values.count(name + "|" + VCardMapping::valueKey(p)) > 0;
        }
        if (!found) {
            out.push_back(p.name + ": " + VCardCodec::valueText(p));
        }
    }
    return out;
}

// The slim copy: the card's version, names, organisation, numbers and
// addresses, so the planner finds it as full as the card and keeps it.
inline VCard slimCopy(const VCard& card) {
    VCard slim;
    slim.version = card.version;
    slim.lineEnding = card.lineEnding;
    slim.begin = "BEGIN:VCARD" + card.lineEnding;
    slim.end = "END:VCARD" + card.lineEnding;
    for (const auto& p : card.properties) {
        const auto name = upperName(p);
        if (name == "VERSION" || name == "N" || name == "FN" || name == "ORG" || name == "TEL" ||
            name == "EMAIL" || name == "KIND" || name == "X-ABSHOWAS") {
            auto copy = p;
            copy.group.clear();
            slim.properties.push_back(copy);
        }
    }
    return slim;
}

// Merges `card` into its slim copy in memory; the merged card as read back
// from its written bytes, and what of either input it lacks.
struct Result {
    VCard merged;
    std::vector<std::string> missing;
};

inline Result run(const VCard& card) {
    Result r;
    auto memory = std::make_shared<ContactStore::Memory>();
    memory->contacts.push_back({"slim", slimCopy(card)});
    memory->contacts.push_back({"full", card});
    auto store = newInMemoryContactStore(memory);
    std::vector<ContactRecord> records;
    if (!ContactsService::fetchAll(*store, records).ok() ||
        !ContactsService::merge(*store, records).ok() || memory->contacts.size() != 1) {
        r.missing.push_back("the merge failed");
        return r;
    }
    const auto written = VCardCodec::write(memory->contacts.front().card);
    auto doc = VCardCodec::parse(written);
    if (doc.cards.size() != 1) {
        r.missing.push_back("the merged card does not read back as one card");
        return r;
    }
    r.merged = doc.cards.front();
    for (const auto& input : {card, slimCopy(card)}) {
        for (auto& m : missing(input, r.merged)) {
            r.missing.push_back(std::move(m));
        }
    }
    return r;
}

} // namespace quillaby::MergeRoundTrip
