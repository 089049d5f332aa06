// Merges of cards as real programs write them: every value of both cards is
// in the merged card, which reads back to the same values.
#include "contacts/ContactsService.hpp"
#include "contacts/matching/ContactMatcher.hpp"
#include "contacts/stores/InMemoryContactStore.hpp"
#include "contacts/vcard/VCardCodec.hpp"
#include "contacts/vcard/VCardMapping.hpp"
#include "contacts/vcard/VCardText.hpp"
#include "MergeRoundTrip.hpp"

#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <sstream>

namespace quillaby {
namespace {

// The (NAME, value key) of every property, in order.
std::vector<std::string> valuesOf(const VCard& card) {
    std::vector<std::string> out;
    for (const auto& p : card.properties) {
        out.push_back(MergeRoundTrip::upperName(p) + "|" + VCardMapping::valueKey(p));
    }
    return out;
}

struct Merged {
    VCard card;
    std::string written;
    std::vector<std::string> notices;
};

// Reads a book of two cards, merges them (the planner chooses the one to
// keep) and returns the kept card as written.
Merged mergeBook(const std::string& book, std::vector<VCard>& inputs) {
    auto doc = VCardCodec::parse(book);
    EXPECT_EQ(doc.cards.size(), 2u);
    auto memory = std::make_shared<ContactStore::Memory>();
    for (std::size_t i = 0; i < doc.cards.size(); ++i) {
        memory->contacts.push_back({"c" + std::to_string(i), doc.cards[i]});
    }
    inputs = doc.cards;
    auto store = newInMemoryContactStore(memory);
    std::vector<ContactRecord> records;
    EXPECT_TRUE(ContactsService::fetchAll(*store, records).ok());
    Merged out;
    EXPECT_TRUE(ContactsService::merge(*store, records, &out.notices).ok());
    EXPECT_EQ(memory->contacts.size(), 1u);
    out.card = memory->contacts.at(0).card;
    out.written = VCardCodec::write(out.card);
    return out;
}

std::string crlf(std::initializer_list<const char*> lines, const char* ending = "\r\n") {
    std::string out;
    for (const char* l : lines) {
        out += std::string(l) + ending;
    }
    return out;
}

const VCard::Property* find(const VCard& card, std::string_view name) {
    auto i = card.find(name);
    return i == std::string::npos ? nullptr : &card.properties[i];
}

// Each fault seen on real exports as one pair of cards; the check after the
// common ones looks at what the fault broke.
TEST(ContactsServiceMergeTest, EveryValueOfBothCardsIsInTheMergedCard) {
    const std::string john3 = crlf({"BEGIN:VCARD", "VERSION:3.0", "N:Doe;John;;;", "FN:John Doe",
                                    "TEL:+15551234567", "EMAIL:john@doe.example", "END:VCARD"});
    struct Row {
        const char* what;
        std::string book;
        std::function<void(const Merged&)> check;
    };
    const std::vector<Row> rows = {
        {"a soft break ended by a blank line swallows no property",
         crlf({"BEGIN:VCARD", "VERSION:2.1", "N:Doe;John", "TEL:+15551234567",
               "ADR;ENCODING=QUOTED-PRINTABLE:;;Main St;Town;=", "", "LABEL:Main St, Town", "UID:a",
               "END:VCARD"}) +
             john3,
         [](const Merged& m) {
             for (const auto& p : m.card.properties) {
                 EXPECT_EQ(VCardCodec::valueText(p).find("LABEL"), std::string::npos) << p.name;
             }
             ASSERT_TRUE(find(m.card, "LABEL"));
             EXPECT_EQ(VCardCodec::text(*find(m.card, "LABEL")), "Main St, Town");
         }},
        {"a Shift_JIS street in a 2.1 card reaches a 3.0 card as UTF-8",
         john3 + crlf({"BEGIN:VCARD", "VERSION:2.1", "N:Doe;John", "TEL:+15551234567",
                       "ADR;HOME;CHARSET=SHIFT_JIS:;;\x93\x8C\x8B\x9E\x93\x73;;;;", "END:VCARD"}),
         [](const Merged& m) {
             ASSERT_TRUE(find(m.card, "ADR"));
             EXPECT_EQ(VCardCodec::components(*find(m.card, "ADR")).at(2), "東京都");
             EXPECT_EQ(find(m.card, "ADR")->param("CHARSET"), std::nullopt);
             EXPECT_TRUE(VCardText::isValidUtf8(m.written));
         }},
        {"a value in a charset nobody knows keeps its bytes and parameters",
         john3 + crlf({"BEGIN:VCARD", "VERSION:3.0", "N:Doe;John;;;", "TEL:+15551234567",
                       "TITLE;CHARSET=X-NOBODY:\xF0\xD2", "END:VCARD"}),
         [](const Merged& m) {
             ASSERT_TRUE(find(m.card, "TITLE"));
             EXPECT_EQ(find(m.card, "TITLE")->rawValue, "\xF0\xD2");
             EXPECT_EQ(find(m.card, "TITLE")->param("CHARSET"), "X-NOBODY");
             EXPECT_EQ(m.written.find("\xEF\xBF\xBD"), std::string::npos);
         }},
        {"values only the removed card has",
         john3 + crlf({"BEGIN:VCARD",
                       "VERSION:3.0",
                       "N:Doe;John;;;",
                       "TEL:+15551234567",
                       "NOTE:Met at the fair",
                       "ROLE:Treasurer",
                       "TITLE:Engineer",
                       "ORG:Company;Organization;Division;Room",
                       "ORG:Second Org",
                       "LABEL;TYPE=HOME:1 Main St\\nTown",
                       "PHOTO;VALUE=uri:https://p.example/a.jpg",
                       "PHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQ",
                       "PHOTO;ENCODING=b;TYPE=PNG:iVBORw0K",
                       "LOGO;VALUE=uri:https://p.example/logo.png",
                       "SOUND;TYPE=X-PHONETIC:jon doe",
                       "KEY;TYPE=PGP:https://keys.example/j",
                       "GEO:37.386013;-122.082932",
                       "TZ:-05:00",
                       "LANG:fr",
                       "X-ANDROID-CUSTOM:vnd.android.cursor.item/nickname;Jo",
                       "X-ANDROID-CUSTOM:vnd.android.cursor.item/relation;Ann;1",
                       "item1.X-CUSTOM:value",
                       "item1.X-ABLabel:Custom label",
                       "END:VCARD"}),
         [](const Merged& m) {
             auto orgs = 0;
             for (const auto& p : m.card.properties) {
                 orgs += VCard::sameName(p.name, "ORG");
             }
             EXPECT_EQ(orgs, 2);
             ASSERT_TRUE(find(m.card, "ORG"));
             EXPECT_EQ(VCardCodec::components(*find(m.card, "ORG")).size(), 4u);
             const auto* custom = find(m.card, "X-CUSTOM");
             ASSERT_TRUE(custom);
             const auto* label = m.card.groupLabel(custom->group);
             ASSERT_TRUE(label);
             EXPECT_EQ(VCardCodec::text(*label), "Custom label");
         }},
        {"a card nested without an agent stays inside its parent",
         john3 +
             crlf({"BEGIN:VCARD", "VERSION:2.1", "N:Doe;John", "BEGIN:VCARD", "VERSION:2.1",
                   "FN:Inner", "END:VCARD", "TEL:+15551234567", "TEL:+15550000001", "END:VCARD"}),
         [](const Merged& m) {
             EXPECT_NE(m.written.find("+15550000001"), std::string::npos);
             EXPECT_EQ(VCardCodec::parse(m.written).cards.size(), 1u);
         }},
        {"a group on BEGIN and END",
         john3 + crlf({"home.begin:vcard", "version:3.0", "n:Doe;John;;;", "tel:+15551234567",
                       "url:https://doe.example", "home.end:vcard"}),
         [](const Merged& m) {
             EXPECT_NE(m.written.find("https://doe.example"), std::string::npos);
         }},
        {"lines added to a card with CR CR LF endings end the same way",
         crlf({"BEGIN:VCARD", "VERSION:3.0", "N:Doe;John;;;", "FN:John Doe", "TEL:+15551234567",
               "EMAIL:john@doe.example", "END:VCARD"},
              "\r\r\n") +
             crlf({"BEGIN:VCARD", "VERSION:3.0", "N:Doe;John;;;", "TEL:+15551234567",
                   "NOTE:added line", "TITLE:Chief", "END:VCARD"}),
         [](const Merged& m) {
             for (std::size_t i = 0; i < m.written.size(); ++i) {
                 if (m.written[i] == '\r') {
                     ASSERT_LT(i + 1, m.written.size());
                     EXPECT_TRUE(m.written[i + 1] == '\n' || m.written.compare(i, 3, "\r\r\n") == 0)
                         << "a lone CR at " << i;
                     i += m.written[i + 1] == '\r' ? 1 : 0;
                 }
             }
             EXPECT_NE(m.written.find("TITLE:Chief\r\r\n"), std::string::npos);
         }},
        {"a property name other readers reject stays in the removed card and is named",
         john3 + crlf({"BEGIN:VCARD", "VERSION:3.0", "N:Doe;John;;;", "TEL:+15551234567",
                       "X-messaging/twitter-All:@jdoe", "X-TWITTER:@jdoe", "END:VCARD"}),
         [](const Merged& m) {
             EXPECT_EQ(m.written.find("X-messaging/twitter-All"), std::string::npos);
             EXPECT_NE(m.written.find("X-TWITTER:@jdoe"), std::string::npos);
             ASSERT_EQ(m.notices.size(), 1u);
             EXPECT_NE(m.notices[0].find("X-messaging/twitter-All"), std::string::npos);
         }},
        {"a line added after a soft break that only END ended is not taken in",
         crlf({"BEGIN:VCARD", "VERSION:2.1", "N:Doe;John", "TEL:+15551234567",
               "EMAIL:john@doe.example", "NOTE;ENCODING=QUOTED-PRINTABLE:kept=", "END:VCARD"}) +
             crlf({"BEGIN:VCARD", "VERSION:2.1", "N:Doe;John", "TEL:+15551234567", "TITLE:Chief",
                   "END:VCARD"}),
         [](const Merged& m) {
             const auto back = VCardCodec::parse(m.written).cards.at(0);
             ASSERT_TRUE(find(back, "TITLE"));
             EXPECT_EQ(VCardCodec::text(*find(back, "NOTE")), "kept");
         }},
        {"a header folded before its colon after a picture is not read as picture data",
         crlf({"BEGIN:VCARD", "VERSION:3.0", "N:Doe;John;;;", "TEL:+15551234567",
               "EMAIL:john@doe.example", "PHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQ", "END:VCARD"}) +
             crlf({"BEGIN:VCARD", "VERSION:3.0", "N:Doe;John;;;", "TEL:+15551234567",
                   "X-SOMETHING;X-A-VERY-LONG-PARAMETER-NAME=A-VERY-LONG-PARAMETER-VALUE-"
                   "THAT-FOLDS:x",
                   "END:VCARD"}),
         [](const Merged& m) {
             const auto back = VCardCodec::parse(m.written).cards.at(0);
             ASSERT_TRUE(find(back, "X-SOMETHING"));
             EXPECT_EQ(VCardCodec::binary(*find(back, "PHOTO")),
                       VCardCodec::binary(*find(m.card, "PHOTO")));
         }},
        {"a birthday the kept card already has another of is named, not added",
         crlf({"BEGIN:VCARD", "VERSION:3.0", "N:Doe;John;;;", "TEL:+15551234567",
               "EMAIL:john@doe.example", "BDAY:1980-05-01", "END:VCARD"}) +
             crlf({"BEGIN:VCARD", "VERSION:3.0", "N:Doe;John;;;", "TEL:+15551234567",
                   "BDAY:1981-06-02", "END:VCARD"}),
         [](const Merged& m) {
             EXPECT_EQ(m.written.find("1981"), std::string::npos);
             EXPECT_EQ(m.notices, std::vector<std::string>{
                                      "Birthday 1981-06-02 from another card is not kept."});
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        std::vector<VCard> inputs;
        const auto merged = mergeBook(row.book, inputs);
        for (const auto& input : inputs) {
            EXPECT_EQ(MergeRoundTrip::missing(input, merged.card), std::vector<std::string>{});
        }
        const auto again = VCardCodec::parse(merged.written);
        ASSERT_EQ(again.cards.size(), 1u);
        EXPECT_EQ(valuesOf(again.cards[0]), valuesOf(merged.card));
        row.check(merged);
    }
}

// Property lines real exports hold, mixed at random into cards of each
// version; every card merged into its slim copy keeps all its values.
TEST(ContactsServiceMergeTest, MergingIntoASlimCopyKeepsEveryValue) {
    const std::vector<std::string> pool = {
        "TEL;TYPE=CELL:+1 212 555 0147",
        "TEL;TYPE=WORK:(212) 555-0199",
        "TEL:112",
        "EMAIL;TYPE=INTERNET:a@b.example",
        "EMAIL:A@B.example ",
        "ADR;TYPE=HOME:;;1 Main St;Town;;12345;US",
        "ADR;TYPE=WORK:;;2 Side St;City;;;",
        "URL:https://a.example",
        "NOTE:first note",
        "NOTE:second\\nnote",
        "ROLE:Lead",
        "TITLE:Chief",
        "TITLE:Engineer",
        "ORG:Acme;Sales;East",
        "ORG:Beta",
        "NICKNAME:Jo",
        "BDAY:1980-05-01",
        "CATEGORIES:Friends,Work",
        "CATEGORIES:Choir",
        "X-ANDROID-CUSTOM:vnd.android.cursor.item/nickname;Jo",
        "X-ANDROID-CUSTOM:vnd.android.cursor.item/contact_event;2001-01-01;1",
        "item1.TEL:+44 161 496 0321",
        "item1.X-ABLabel:Boat",
        "item2.X-ABDATE:2010-01-02",
        "item2.X-ABLabel:_$!<Anniversary>!$_",
        "PHOTO;VALUE=uri:https://p.example/a.jpg",
        "PHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQSkZJRg==",
        "LOGO;VALUE=uri:https://p.example/l.png",
        "SOUND:jon",
        "KEY:https://k.example",
        "GEO:1.5;2.5",
        "TZ:+01:00",
        "LANG:de",
        "IMPP:xmpp:jo@chat.example",
        "X-JABBER:jo@chat.example",
        "RELATED;TYPE=spouse:Ann",
        "X-PHONETIC-FIRST-NAME:Jo",
        "X-MAIDENNAME:Smith",
        "LABEL:1 Main St",
        "TEL;CHARSET=SHIFT_JIS:\x82\x50\x82\x51\x82\x52",
        "NOTE;CHARSET=windows-1251:\xC8\xE2\xE0\xED",
        "TITLE;CHARSET=X-NOBODY:\xF0\xD2",
        "X-Bad/Name:x",
        "UID:fixed"};
    std::mt19937 random(20240917);
    for (const char* version : {"2.1", "3.0", "4.0"}) {
        for (int n = 0; n < 150; ++n) {
            std::string text = "BEGIN:VCARD\r\nVERSION:" + std::string(version) +
                               "\r\nN:Doe;John;;;\r\nFN:John Doe\r\n";
            const int count = static_cast<int>(random() % 12);
            for (int k = 0; k < count; ++k) {
                text += pool[random() % pool.size()] + "\r\n";
            }
            text += "END:VCARD\r\n";
            const auto doc = VCardCodec::parse(text);
            ASSERT_EQ(doc.cards.size(), 1u);
            const auto result = MergeRoundTrip::run(doc.cards[0]);
            EXPECT_EQ(result.missing, std::vector<std::string>{}) << text;
        }
    }
    // And every card of the real exports kept with the tests.
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(QUILLABY_TEST_DATA) + "/contacts")) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        for (const auto& card : VCardCodec::parse(bytes.str()).cards) {
            const auto result = MergeRoundTrip::run(card);
            EXPECT_EQ(result.missing, std::vector<std::string>{}) << entry.path();
        }
    }
}

// A Japanese phone's 2.1 export in Shift_JIS and a desktop's 3.0 card in
// UTF-8 of one person: one name, merged, the address readable.
TEST(ContactsServiceMergeTest, ShiftJisAndUtf8CardsOfOnePersonMerge) {
    const std::string book =
        crlf({"BEGIN:VCARD", "VERSION:2.1",
              // 山田;太郎 in Shift_JIS
              "N;CHARSET=SHIFT_JIS:\x8E\x52\x93\x63;\x91\xBE\x98\x59", "TEL;CELL:090-1234-5678",
              // 東京都千代田区
              "ADR;HOME;CHARSET=SHIFT_JIS;ENCODING=QUOTED-PRINTABLE:;;=93=8C=8B=9E=93=73=90=E7=91="
              "E3=93=63=8B=E6;;;;",
              "END:VCARD"}) +
        crlf({"BEGIN:VCARD", "VERSION:3.0", "N:山田;太郎;;;", "FN:山田 太郎",
              "EMAIL:taro@yamada.example", "TEL;TYPE=HOME:03-1234-5678", "END:VCARD"});
    auto memory = std::make_shared<ContactStore::Memory>();
    const auto doc = VCardCodec::parse(book);
    ASSERT_EQ(doc.cards.size(), 2u);
    memory->contacts = {{"phone", doc.cards[0]}, {"desktop", doc.cards[1]}};
    auto store = newInMemoryContactStore(memory);
    std::vector<ContactRecord> records;
    ASSERT_TRUE(ContactsService::fetchAll(*store, records).ok());
    EXPECT_EQ(records[0].familyName, "山田");
    const auto groups = ContactMatcher::groups(records);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].reasons, std::vector<std::string>{"Same name"});
    EXPECT_FALSE(groups[0].namesDiffer());
    ASSERT_TRUE(ContactsService::merge(*store, groups[0].members).ok());
    ASSERT_EQ(memory->contacts.size(), 1u);
    const auto written = VCardCodec::write(memory->contacts[0].card);
    const auto back = VCardCodec::parse(written).cards.at(0);
    EXPECT_EQ(back.version, "3.0");
    const auto adr = back.find("ADR");
    ASSERT_NE(adr, std::string::npos) << written;
    EXPECT_EQ(VCardCodec::components(back.properties[adr]).at(2), "東京都千代田区");
    EXPECT_NE(written.find("東京都千代田区"), std::string::npos); // plain UTF-8, no charset
    EXPECT_TRUE(VCardText::isValidUtf8(written));
}

} // namespace
} // namespace quillaby
