// VCardRecords: the ContactRecords of .vcf bytes, read straight from the
// text for a search, without building VCard objects. Only what a record
// holds is decoded (N, FN, ORG, TEL, EMAIL, the X-ABLabel of their groups,
// KIND, X-ABShowAs) and UID, from views of the input; a card whose
// properties need more than that (quoted-printable, a CHARSET, escapes,
// quoted or ^-escaped parameters, bytes that are not UTF-8) is decoded by
// the full reader. Either way a record is exactly what
// ContactsService::record makes of the card VCardCodec::parse finds.
// Merges still read whole cards (ContactStore::read).
#pragma once

#include "contacts/ContactRecord.hpp"
#include "contacts/vcard/VCardScan.hpp"

#include <cstddef>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillaby::VCardRecords {

// One card read.
struct Card {
    ContactRecord record;  // its id left empty: the store names it
    std::size_t begin = 0; // the card's bytes in the input (what VCardCodec::write gives)
    std::size_t end = 0;
    std::string uid; // the first UID's text without trailing blanks; empty when none
};

// The decoded fields a record is made of.
struct Fields {
    std::string organization; // ORG's first part
    std::string givenName;    // N's second part
    std::string familyName;   // N's first part
    std::vector<ContactRecord::Labeled> phones;
    std::vector<ContactRecord::Labeled> emails;
    bool organisationCard = false;            // KIND:org, X-ABShowAs:COMPANY…
    std::optional<std::string> formattedName; // the first FN
};

// The record of a card with these fields: a card that stands for an
// organisation has no name parts; a card whose N gives neither name shows
// its formatted name as the given name, unless that repeats the
// organisation or one of the card's own numbers or addresses.
ContactRecord record(std::string id, Fields fields);

// Reads cards one input after another (the files of a vdir), keeping its
// working space and the display texts of labels already seen. One thread.
class Reader {
public:
    Reader();
    ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // Appends the cards of `bytes`, at most `limit` of them, to `out`;
    // offsets are in `bytes`. Returns true when the input ended inside a card.
    bool read(std::string_view bytes, std::vector<Card>& out,
              std::size_t limit = std::numeric_limits<std::size_t>::max());

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Every card of a whole .vcf file, a large one in pieces on several threads.
std::vector<Card> read(std::string_view bytes);

} // namespace quillaby::VCardRecords
