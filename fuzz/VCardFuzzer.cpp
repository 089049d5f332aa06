// Feeds arbitrary bytes to the vCard reader and everything built on it: the
// codec must never crash, must write an unchanged document back byte for
// byte, and every decoded text must be valid UTF-8; the records a search
// reads straight from the text must be those of the parsed cards; a card
// merged into a slim copy of itself keeps every value (MergeRoundTrip).
#include "MergeRoundTrip.hpp"

#include "contacts/ContactsService.hpp"
#include "contacts/vcard/VCardCodec.hpp"
#include "contacts/vcard/VCardMapping.hpp"
#include "contacts/vcard/VCardRecords.hpp"
#include "contacts/vcard/VCardText.hpp"

#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace quillaby;

namespace {

void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto doc = VCardCodec::parse(bytes);
    check(VCardCodec::write(doc) == bytes);
    const auto records = VCardRecords::read(bytes);
    check(records.size() == doc.cards.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        const auto& r = records[i];
        check(r.record == ContactsService::record({"", doc.cards[i]}));
        check(bytes.substr(r.begin, r.end - r.begin) == VCardCodec::write(doc.cards[i]));
    }
    for (std::size_t i = 0; i < doc.cards.size(); ++i) {
        const auto& card = doc.cards[i];
        for (const auto& p : card.properties) {
            check(VCardText::isValidUtf8(VCardCodec::text(p)));
            for (const auto& c : VCardCodec::components(p)) {
                check(VCardText::isValidUtf8(c));
            }
            VCardCodec::binary(p);
        }
        auto record = ContactsService::record({"id", card});
        check(VCardText::isValidUtf8(record.fullName()));
        // Merging the card into a copy of itself goes through every field
        // reader and writer; the result must parse back. Big cards only slow
        // the search down, so the first small card is enough.
        if (i > 0 || card.properties.size() > 48) {
            continue;
        }
        auto target = card;
        VCardMapping::setText(target, VCardMapping::Text::nickname, "n\xC3\xA9");
        for (auto list : {VCardMapping::List::phones, VCardMapping::List::postalAddresses,
                          VCardMapping::List::dates, VCardMapping::List::instantMessages,
                          VCardMapping::List::relations, VCardMapping::List::socialProfiles}) {
            for (auto index : VCardMapping::items(card, list)) {
                VCardMapping::key(card, list, index);
                VCardMapping::append(target, card, index);
            }
        }
        VCardMapping::addSingle(target, card, VCardMapping::Single::picture);
        auto written = VCardCodec::write(target);
        auto again = VCardCodec::parse(written);
        check(VCardCodec::write(again) == written);
        check(MergeRoundTrip::run(card).missing.empty());
    }
    return 0;
}
