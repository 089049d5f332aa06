// The records a search reads straight from the text must be those the full
// reader gives (every card parsed, then ContactsService::record), for any
// bytes; and address-book files above the size limit are refused with a
// reason.
#include "contacts/vcard/VCardRecords.hpp"

#include "contacts/ContactsService.hpp"
#include "contacts/stores/ContactStore.hpp"
#include "contacts/vcard/VCardCodec.hpp"
#include "support/TempDir.hpp"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <ostream>

namespace quillaby {

// Readable failures.
void PrintTo(const ContactRecord& r, std::ostream* os) {
    *os << "{" << r.id << " | " << r.givenName << " | " << r.familyName << " | " << r.organization;
    for (const auto* list : {&r.phones, &r.emails}) {
        for (const auto& l : *list) {
            *os << " | " << l.label << ": " << l.value;
        }
    }
    *os << "}";
}

namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::TempDir;
using testing::writeFile;

// Cards that take the plain path and cards that need the full decoder, and
// the structure the reader must get right around them.
const std::pair<const char*, std::string> kInputs[] = {
    {"plain 3.0 with labels",
     "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Mendes;Clara;;;\r\nFN:Clara Mendes\r\n"
     "TEL;type=CELL;type=VOICE;type=pref:+1 (212) 555-0147\r\nTEL;HOME:212 555 0199\r\n"
     "item1.EMAIL;type=INTERNET:clara@x.org\r\nitem1.X-ABLabel:_$!<Other>!$_\r\n"
     "item2.TEL:0611\r\nITEM2.x-ablabel:school\r\nitem3.EMAIL;TYPE=work:c@y.org\r\n"
     "ORG:Acme;Sales\r\nUID:u-1  \r\nEND:VCARD\r\n"},
    {"label before its value, two labels, a value without label",
     "BEGIN:VCARD\r\nVERSION:3.0\r\nitem1.X-ABLabel:first\r\nitem1.X-ABLabel:second\r\n"
     "item1.TEL:555 1234 567\r\nitem9.TEL;TYPE=fax,home:555 1234 568\r\nEMAIL:a@b.c\r\n"
     "END:VCARD\r\n"},
    {"escapes, quoted and 4.0 parameters",
     "BEGIN:VCARD\r\nVERSION:4.0\r\nN:O\\,Brien;S\\;ean;;;\r\nORG:A\\, B;C\r\n"
     "TEL;TYPE=\"cell,voice\";VALUE=uri:tel:+44-20-7946-0018\r\n"
     "EMAIL;TYPE=work;LABEL=a^'b^':x@y.z\r\nEND:VCARD\r\n"},
    {"2.1 quoted-printable and charsets",
     "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:M=FCller;J=\r\n"
     "=F6rg;;;\r\nFN;CHARSET=UTF-8:J\xC3\xB6rg\r\nTEL;CELL;ENCODING=8BIT:+49 30 1234567\r\n"
     "EMAIL;INTERNET;QUOTED-PRINTABLE:j=40x.de\r\nEND:VCARD\r\n"},
    {"bytes that are not UTF-8",
     "BEGIN:VCARD\r\nVERSION:3.0\r\nN:M\xFCller;J\xF6rg\r\nORG:\xE9t\xE9\r\n"
     "TEL;TYPE=x-\xFF:123 4567 89\r\nEND:VCARD\r\n"},
    {"company cards and formatted names",
     "BEGIN:VCARD\r\nVERSION:4.0\r\nKIND:org\r\nFN:Acme\r\nORG:Acme\r\nEND:VCARD\r\n"
     "BEGIN:VCARD\r\nVERSION:3.0\r\nX-ABShowAs:COMPANY\r\nN:Doe;John\r\nEND:VCARD\r\n"
     "BEGIN:VCARD\r\nVERSION:3.0\r\nN:;;;;\r\nFN:+1 212 555 0147\r\nTEL:212-555-0147\r\n"
     "END:VCARD\r\nBEGIN:VCARD\r\nVERSION:3.0\r\nFN:Only Formatted\r\nORG:Else\r\n"
     "END:VCARD\r\nBEGIN:VCARD\r\nVERSION:3.0\r\nN:;;;;\r\nFN:x@y.org\r\nEMAIL:X@Y.org\r\n"
     "END:VCARD\r\n"},
    {"folded headers and values, blank lines, a base64 photo",
     "BEGIN:VCARD\n\nVERSION:3.0\nN:Lo\n ng;Na\n\tme\nTE\n L;TYPE=ce\n ll:555 12\n 34 567\n"
     "PHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQ\nSkZJRgABAQ\n\nNOTE:a\n  b\n c\nEND:VCARD\n"},
    {"cards that never end, an AGENT card, text between cards",
     "junk before\r\nBEGIN:VCARD\r\nN:First;A\r\nBEGIN:VCARD\r\nN:Second;B\r\n"
     "AGENT:\r\nBEGIN:VCARD\r\nN:Agent;C\r\nEND:VCARD\r\nUID:after-agent\r\nEND:VCARD\r\n"
     "between\r\nbegin:vcard\r\nn:Last;D\r\ntel:555 000 1111"},
    {"no colon, empty values, lower-case names",
     "BEGIN:VCARD\r\nVERSION:3.0\r\nN\r\nTEL:\r\nemail;type=home:\r\nfn:\r\norg:\r\n"
     "uid:\r\n;TEL:1\r\n.TEL:555 666 7777\r\nEND:VCARD\r\n"},
};

std::vector<std::string> inputs() {
    std::vector<std::string> out;
    for (const auto& [name, bytes] : kInputs) {
        out.push_back(bytes);
    }
    for (const auto& e : fs::directory_iterator(fs::path(QUILLABY_TEST_DATA) / "contacts")) {
        out.push_back(readFile(e.path()));
    }
    return out;
}

void expectSameAsFullReader(const std::string& bytes) {
    const auto doc = VCardCodec::parse(bytes);
    const auto cards = VCardRecords::read(bytes);
    ASSERT_EQ(cards.size(), doc.cards.size());
    for (std::size_t i = 0; i < cards.size(); ++i) {
        const auto& card = doc.cards[i];
        EXPECT_EQ(cards[i].record, ContactsService::record({"", card})) << "card " << i;
        EXPECT_EQ(bytes.substr(cards[i].begin, cards[i].end - cards[i].begin),
                  VCardCodec::write(card))
            << "card " << i;
        const auto uid = card.find("UID");
        std::string text = uid == std::string::npos ? "" : VCardCodec::text(card.properties[uid]);
        text.erase(text.find_last_not_of(" \t") + 1);
        EXPECT_EQ(cards[i].uid, text) << "card " << i;
    }
}

TEST(VCardRecordsTest, RecordsAreThoseOfTheFullReader) {
    for (const auto& [name, bytes] : kInputs) {
        SCOPED_TRACE(name);
        expectSameAsFullReader(bytes);
    }
    for (const auto& e : fs::directory_iterator(fs::path(QUILLABY_TEST_DATA) / "contacts")) {
        SCOPED_TRACE(e.path().filename().string());
        expectSameAsFullReader(readFile(e.path()));
    }
}

TEST(VCardRecordsTest, ALargeFileReadInPiecesGivesTheSameRecords) {
    // Several MB, so that it is read on several threads; once with an
    // unfinished AGENT card in the middle, which a cut may fall into.
    std::string all;
    for (const auto& bytes : inputs()) {
        all += bytes;
        all += "\r\n";
    }
    std::string large;
    while (large.size() < (5u << 20)) {
        large += all;
    }
    expectSameAsFullReader(large);
    const auto half = large.size() / 2;
    expectSameAsFullReader(large.substr(0, half) +
                           "BEGIN:VCARD\r\nAGENT:\r\nBEGIN:VCARD\r\nN:X;Y\r\n" +
                           large.substr(half));
}

// The stores give the records a search would make of the cards they read.
std::vector<ContactRecord> viaCards(ContactStore& store) {
    std::vector<ContactStore::Contact> contacts;
    EXPECT_TRUE(store.readAll(contacts).ok());
    std::vector<ContactRecord> out;
    for (const auto& c : contacts) {
        out.push_back(ContactsService::record(c));
    }
    return out;
}

TEST(VCardRecordsTest, StoresReadTheRecordsOfTheirCards) {
    TempDir dir;
    std::string book;
    int n = 0;
    for (const auto& bytes : inputs()) {
        book += bytes;
        // Each as a file of a vdir, and once more with a shared UID.
        writeFile(dir / "book" / ("c" + std::to_string(n++) + ".vcf"), bytes);
    }
    book += std::string(kInputs[0].second) + kInputs[0].second; // same UID, same bytes
    writeFile(dir / "book" / "empty.vcf", "no card here\r\n");
    writeFile(dir / "book.vcf", book);
    for (bool vdir : {true, false}) {
        SCOPED_TRACE(vdir ? "vdir" : "vcf");
        std::unique_ptr<ContactStore> store;
        ASSERT_TRUE((vdir ? openVdirContactStore((dir / "book").string(), store)
                          : openVcfFileContactStore((dir / "book.vcf").string(), store))
                        .ok());
        std::vector<ContactRecord> records;
        ASSERT_TRUE(store->readRecords(records).ok());
        const auto notices = store->notices();
        EXPECT_EQ(records, viaCards(*store));
        EXPECT_EQ(store->notices(), notices);
        EXPECT_EQ(notices.size(), vdir ? 1u : 0u);
    }
}

TEST(VCardRecordsTest, FilesAboveTheSizeLimitAreNotRead) {
    TempDir dir;
    const std::string small = kInputs[0].second;
    const std::string large = std::string(kInputs[1].second) + std::string(2000, '\n');
    writeFile(dir / "book" / "a.vcf", small);
    writeFile(dir / "book" / "b.vcf", large);
    writeFile(dir / "big.vcf", large);
    ContactStore::Options options;
    options.maxFileBytes = 1000;
    ASSERT_LT(small.size(), 1000u);

    std::unique_ptr<ContactStore> file;
    ASSERT_TRUE(openVcfFileContactStore((dir / "big.vcf").string(), file, options).ok());
    std::vector<ContactRecord> records;
    std::vector<ContactStore::Contact> contacts;
    for (const auto& status : {file->readRecords(records), file->readAll(contacts)}) {
        EXPECT_EQ(status.message(),
                  "This address book file is larger than 1000 bytes, so it was not read.");
    }
    EXPECT_TRUE(records.empty());

    // In a vdir the large file is left out and named, whichever way it is read.
    std::unique_ptr<ContactStore> vdir;
    ASSERT_TRUE(openVdirContactStore((dir / "book").string(), vdir, options).ok());
    ASSERT_TRUE(vdir->readRecords(records).ok());
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].id, "a.vcf");
    ASSERT_TRUE(vdir->readAll(contacts).ok());
    ASSERT_EQ(contacts.size(), 1u);
    EXPECT_EQ(vdir->notices(), std::vector<std::string>{"1 file in " + (dir / "book").string() +
                                                        " is larger than 1000 bytes and was "
                                                        "left out: b.vcf."});
    EXPECT_EQ(fileTooLargeText(kMaxBookFileBytes),
              "This address book file is larger than 256 MB, so it was not read.");
}

} // namespace
} // namespace quillaby
