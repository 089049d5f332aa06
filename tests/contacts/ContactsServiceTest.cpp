#include "contacts/ContactsService.hpp"

#include "contacts/ContactLabels.hpp"
#include "contacts/stores/InMemoryContactStore.hpp"
#include "contacts/vcard/VCardCodec.hpp"
#include "contacts/vcard/VCardMapping.hpp"

#include <gtest/gtest.h>
#include <set>

namespace quillaby {
namespace {

using VCardMapping::List;
using VCardMapping::Text;

// A card from its content lines, between BEGIN and END, CR LF endings.
VCard card(const std::vector<std::string>& lines) {
    std::string text = "BEGIN:VCARD\r\n";
    for (const auto& l : lines) {
        text += l + "\r\n";
    }
    text += "END:VCARD\r\n";
    auto doc = VCardCodec::parse(text);
    EXPECT_EQ(doc.cards.size(), 1u);
    return doc.cards.at(0);
}

struct Book {
    std::shared_ptr<ContactStore::Memory> memory = std::make_shared<ContactStore::Memory>();
    std::unique_ptr<ContactStore> store = newInMemoryContactStore(memory);

    void add(std::string id, VCard c) { memory->contacts.push_back({std::move(id), std::move(c)}); }
    std::vector<ContactRecord> records() {
        std::vector<ContactRecord> out;
        EXPECT_TRUE(ContactsService::fetchAll(*store, out).ok());
        return out;
    }
    const VCard& get(const std::string& id) {
        for (const auto& c : memory->contacts) {
            if (c.id == id) {
                return c.card;
            }
        }
        ADD_FAILURE() << "no contact " << id;
        static VCard none;
        return none;
    }
    std::vector<std::string> ids() {
        std::vector<std::string> out;
        for (const auto& c : memory->contacts) {
            out.push_back(c.id);
        }
        return out;
    }
};

std::set<std::string> keys(const VCard& c, List field) {
    std::set<std::string> out;
    for (auto i : VCardMapping::items(c, field)) {
        out.insert(VCardMapping::key(c, field, i));
    }
    return out;
}

TEST(ContactsServiceTest, RecordTakesNamesAndLabelledValues) {
    auto r = ContactsService::record(
        {"a.vcf", card({"VERSION:3.0", "N:Mendes;Clara;;;", "FN:Clara Mendes", "ORG:Acme;Sales",
                        "item1.TEL;type=pref:+1 212 555 0147", "item1.X-ABLabel:_$!<Mobile>!$_",
                        "TEL;type=HOME;type=FAX:1", "TEL;type=IPHONE;type=CELL;type=VOICE:2",
                        "TEL;TYPE=VOICE:3", "TEL;VALUE=uri;TYPE=work:tel:+44 161",
                        "item2.EMAIL;type=INTERNET:c@x.org", "item2.X-ABLabel:Summer house",
                        "EMAIL;type=INTERNET;type=WORK:w@x.org"})});
    EXPECT_EQ(r.id, "a.vcf");
    EXPECT_EQ(r.givenName, "Clara");
    EXPECT_EQ(r.familyName, "Mendes");
    EXPECT_EQ(r.organization, "Acme");
    EXPECT_EQ(r.phones, (std::vector<ContactRecord::Labeled>{{"mobile", "+1 212 555 0147"},
                                                             {"home fax", "1"},
                                                             {"iPhone", "2"},
                                                             {"", "3"},
                                                             {"work", "+44 161"}}));
    EXPECT_EQ(r.emails, (std::vector<ContactRecord::Labeled>{{"Summer house", "c@x.org"},
                                                             {"work", "w@x.org"}}));

    auto v21 = ContactsService::record(
        {"b", card({"VERSION:2.1", "N;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:M=FCller;J=F6rg",
                    "TEL;CELL;VOICE:5"})});
    EXPECT_EQ(v21.familyName, "Müller");
    EXPECT_EQ(v21.givenName, "Jörg");
    EXPECT_EQ(v21.phones, (std::vector<ContactRecord::Labeled>{{"mobile", "5"}}));

    // Only a formatted name: shown as the given name; an organisation's card is not.
    EXPECT_EQ(ContactsService::record({"c", card({"VERSION:4.0", "FN:Ana Lima"})}).givenName,
              "Ana Lima");
    auto org =
        ContactsService::record({"d", card({"VERSION:3.0", "N:;;;;", "FN:Acme", "ORG:Acme"})});
    EXPECT_EQ(org.givenName, "");
    EXPECT_EQ(org.fullName(), "Acme");
}

TEST(ContactsServiceTest, LabelTexts) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"_$!<Mobile>!$_", "mobile"},
        {"_$!<HomeFAX>!$_", "home fax"},
        {"_$!<WorkFAX>!$_", "work fax"},
        {"_$!<Main>!$_", "main"},
        {"_$!<Pager>!$_", "pager"},
        {"_$!<Other>!$_", "other"},
        {"_$!<HomePage>!$_", "homepage"},
        {"_$!<Anniversary>!$_", "anniversary"},
        {"_$!<Custom>!$_", "custom"},
        {"iPhone", "iPhone"},
        {"cell", "mobile"},
        {"home", "home"},
        {"work,fax", "work fax"},
        {"fax", "fax"},
        {"iphone,cell", "iPhone"},
        {"x-assistant", "assistant"},
        {"Summer house", "Summer house"},
        {"", ""},
    };
    for (const auto& [stored, shown] : cases) {
        EXPECT_EQ(ContactsService::labelText(stored), shown) << stored;
    }
}

TEST(ContactsServiceTest, AddressKeyIgnoresCaseAccentsPunctuationOrderAndState) {
    using A = ContactsService::PostalAddress;
    auto key = [](A a) { return ContactsService::addressKey(a); };
    A base{"", "", "12 Rua Augusta", "Lisboa", "Lisboa", "1100-048", "Portugal"};
    A same{"", "", "rua augusta, 12", "LISBOA", "", "1100 048", "portugal"};
    A accents{"", "", "12 Rúa Augusta", "Lisbóa", "Other state", "1100-048", "PORTUGAL"};
    A otherStreet{"", "", "14 Rua Augusta", "Lisboa", "Lisboa", "1100-048", "Portugal"};
    A otherCountry{"", "", "12 Rua Augusta", "Lisboa", "Lisboa", "1100-048", "Brasil"};
    EXPECT_EQ(key(base), key(same));
    EXPECT_EQ(key(base), key(accents));
    EXPECT_NE(key(base), key(otherStreet));
    EXPECT_NE(key(base), key(otherCountry));
}

TEST(ContactsServiceTest, AddMissingAddsEachNewKeyOnce) {
    std::vector<std::string> to = {"A@x.org"};
    auto lower = [](const std::string& s) {
        std::string out = s;
        for (auto& c : out) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        return out;
    };
    ContactsService::addMissing(
        std::vector<std::string>{"a@X.org", "b@x.org", "B@x.org", "c@x.org"}, to, lower);
    EXPECT_EQ(to, (std::vector<std::string>{"A@x.org", "b@x.org", "c@x.org"}));
}

TEST(ContactsServiceTest, FetchAllPassesStoreErrorsOn) {
    Book book;
    book.add("1", card({"VERSION:3.0", "N:A;B;;;"}));
    book.add("2", card({"VERSION:3.0", "N:C;D;;;"}));
    auto records = book.records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].id, "2");
    book.memory->failAt = "readAll";
    std::vector<ContactRecord> out{records};
    auto status = ContactsService::fetchAll(*book.store, out);
    EXPECT_EQ(status, book.memory->failure);
    EXPECT_TRUE(out.empty());
}

TEST(ContactsServiceTest, AccessFollowsTheAnswer) {
    using Auth = AddressBookAccess::Authorization;
    using Access = ContactsService::Access;
    struct Case {
        Auth initial;
        std::optional<bool> answer;
        Auth afterYes;
        Access before;
        Access after;
    };
    const std::vector<Case> cases = {
        {Auth::notDetermined, true, Auth::authorized, Access::notDetermined, Access::granted},
        {Auth::notDetermined, false, Auth::authorized, Access::notDetermined, Access::denied},
        {Auth::notDetermined, std::nullopt, Auth::authorized, Access::notDetermined,
         Access::denied},
        // A yes that the store still reports as refused is a refusal.
        {Auth::notDetermined, true, Auth::denied, Access::notDetermined, Access::denied},
        {Auth::denied, true, Auth::authorized, Access::denied, Access::granted},
    };
    for (const auto& c : cases) {
        auto access = newInMemoryAddressBookAccess(std::make_shared<ContactStore::Memory>(),
                                                   c.initial, c.answer, c.afterYes);
        EXPECT_EQ(ContactsService::currentAccess(*access), c.before);
        std::optional<Access> result;
        ContactsService::requestAccess(*access, [&](Access a) { result = a; });
        EXPECT_EQ(result, c.after);
    }
}

// The other contact carries every field the writer reads; the kept one (as
// many fields and listed first, so the planner keeps it) has notes and a
// property nobody knows that must stay byte for byte.
TEST(ContactsServiceTest, MergeCopiesEveryFieldAndKeepsUntouchedLines) {
    Book book;
    const std::vector<std::string> keptLines = {"VERSION:3.0",
                                                "PRODID:-//Apple Inc.//Mac OS X 10.15//EN",
                                                "N:Ashby;Tom;;;",
                                                "FN:Tom Ashby",
                                                "TEL;type=CELL;type=VOICE:+1 212 555 0147",
                                                "NOTE:Met at the fair\\, 2019\\nbring cake",
                                                "X-UNKNOWN;X-PARAM=\"a,b\":keep  me\\; exactly",
                                                "EMAIL;type=INTERNET:tom@x.org",
                                                "TEL;type=HOME:+1 212 555 0100",
                                                "EMAIL;type=HOME:tom@home.org"};
    book.add("kept", card(keptLines));
    book.add("other", card({"VERSION:3.0",
                            "N:Ashby;Thomas;Lee;Dr.;Jr.",
                            "FN:Thomas Ashby",
                            "NICKNAME:Tommy",
                            "ORG:Ashby & Co;Research",
                            "TITLE:Chief",
                            "BDAY:1980-04-15",
                            "X-ALTBDAY;CALSCALE=chinese:1980-03-01",
                            "X-MAIDENNAME:Smith",
                            "X-PHONETIC-FIRST-NAME:Tomasu",
                            "X-PHONETIC-MIDDLE-NAME:Ri",
                            "X-PHONETIC-LAST-NAME:Ashubi",
                            "X-PHONETIC-ORG:Ashubi",
                            "PHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQSkZJRgABAQ==",
                            "item1.ADR;type=HOME:;;1 Main St;Springfield;IL;62701;USA",
                            "item1.X-ABADR:us",
                            "item2.URL:https://ashby.example",
                            "item2.X-ABLabel:_$!<HomePage>!$_",
                            "TEL;type=CELL:(212) 555-0147",
                            "TEL;type=WORK:212 555 0199",
                            "EMAIL;type=INTERNET;type=WORK:thomas@ashby.example",
                            "ANNIVERSARY:2005-06-07",
                            "item3.X-ABDATE:2010-01-02",
                            "item3.X-ABLabel:_$!<Other>!$_",
                            "X-SOCIALPROFILE;type=twitter;x-user=tashby:https://twitter.com/tashby",
                            "IMPP;X-SERVICE-TYPE=Skype;type=HOME:skype:tashby",
                            "X-AIM:tashby42",
                            "item4.X-ABRELATEDNAMES:Ann Ashby",
                            "item4.X-ABLabel:_$!<Spouse>!$_",
                            "RELATED;TYPE=friend;VALUE=text:Bob",
                            "NOTE:copied from the removed contact"}));
    auto before = book.get("other");
    auto records = book.records();
    ASSERT_TRUE(ContactsService::merge(*book.store, records).ok());
    ASSERT_EQ(book.ids(), (std::vector<std::string>{"kept"}));
    const auto& merged = book.get("kept");

    // Untouched lines are where they were, byte for byte; N changed in place.
    auto written = VCardCodec::write(merged);
    std::size_t at = 0;
    for (const auto& line : keptLines) {
        if (line.rfind("N:", 0) == 0 || line.rfind("NOTE:", 0) == 0) {
            continue;
        }
        auto found = written.find(line + "\r\n", at);
        ASSERT_NE(found, std::string::npos) << line;
        at = found + line.size();
    }
    // Read back from the written bytes: names filled only where empty.
    auto back = VCardCodec::parse(written).cards.at(0);
    const std::vector<std::pair<Text, std::string>> texts = {
        {Text::givenName, "Tom"},
        {Text::familyName, "Ashby"},
        {Text::middleName, "Lee"},
        {Text::namePrefix, "Dr."},
        {Text::nameSuffix, "Jr."},
        {Text::nickname, "Tommy"},
        {Text::organization, "Ashby & Co"},
        {Text::department, "Research"},
        {Text::jobTitle, "Chief"},
        {Text::previousFamilyName, "Smith"},
        {Text::phoneticGivenName, "Tomasu"},
        {Text::phoneticMiddleName, "Ri"},
        {Text::phoneticFamilyName, "Ashubi"},
        {Text::phoneticOrganizationName, "Ashubi"}};
    for (const auto& [field, value] : texts) {
        EXPECT_EQ(VCardMapping::text(back, field), value) << static_cast<int>(field);
    }
    for (auto single : {VCardMapping::Single::birthday, VCardMapping::Single::nonGregorianBirthday,
                        VCardMapping::Single::picture}) {
        auto i = VCardMapping::single(back, single);
        ASSERT_NE(i, std::string::npos) << static_cast<int>(single);
        auto j = VCardMapping::single(before, single);
        EXPECT_EQ(VCardCodec::valueText(back.properties[i]),
                  VCardCodec::valueText(before.properties[j]));
    }
    // Nothing of the other's list values is lost.
    for (auto field : {List::dates, List::socialProfiles, List::instantMessages, List::relations,
                       List::phones, List::emails, List::postalAddresses, List::urls}) {
        auto have = keys(back, field);
        for (const auto& k : keys(before, field)) {
            EXPECT_TRUE(have.count(k)) << static_cast<int>(field) << " lost " << k;
        }
    }
    // Only the new number was added, with its label; the group came along.
    auto record = ContactsService::record({"kept", back});
    EXPECT_EQ(record.phones, (std::vector<ContactRecord::Labeled>{{"mobile", "+1 212 555 0147"},
                                                                  {"home", "+1 212 555 0100"},
                                                                  {"work", "212 555 0199"}}));
    auto url = VCardMapping::items(back, List::urls).at(0);
    EXPECT_EQ(ContactsService::labelText(ContactLabels::stored(back, back.properties[url])),
              "homepage");
    EXPECT_NE(back.properties[url].group, "item2"); // a fresh group, not the other card's
    // The removed contact's note is a paragraph of its own after the kept one's.
    EXPECT_EQ(VCardCodec::text(back.properties.at(back.find("NOTE"))),
              "Met at the fair, 2019\nbring cake\n\ncopied from the removed contact");
}

TEST(ContactsServiceTest, MergeNeverReplacesWhatTheKeptContactHas) {
    Book book;
    book.add("1",
             card({"VERSION:3.0", "N:Ashby;Tom;;;", "BDAY:1970-01-01", "TEL:111 1111",
                   "TEL:222 2222", "ADR;TYPE=home:;;12 Rua Augusta;Lisboa;Lisboa;1100-048;Portugal",
                   "X-ABRELATEDNAMES;TYPE=spouse:Zoë Ashby", "URL:http\\://a.example/X"}));
    book.add("2", card({"VERSION:3.0", "N:Ashby;Thomas;;;", "BDAY:1980-04-15", "EMAIL:New@X.org",
                        "ADR;TYPE=work:;;Rua Augusta\\, 12;LISBOA;Other;1100 048;portugal",
                        "X-ABRELATEDNAMES;TYPE=spouse:ZOE ashby", "URL:HTTP://A.example/x"}));
    book.add("3", card({"VERSION:3.0", "N:Ashby;T;;;", "EMAIL:new@x.org "}));
    ASSERT_TRUE(ContactsService::merge(*book.store, book.records()).ok());
    const auto& merged = book.get("1");
    EXPECT_EQ(VCardMapping::text(merged, Text::givenName), "Tom");
    EXPECT_EQ(VCardCodec::text(merged.properties[merged.find("BDAY")]), "1970-01-01");
    EXPECT_EQ(VCardMapping::items(merged, List::postalAddresses).size(), 1u);
    EXPECT_EQ(VCardMapping::items(merged, List::relations).size(), 1u);
    EXPECT_EQ(VCardMapping::items(merged, List::urls).size(), 1u);
    auto emails = VCardMapping::items(merged, List::emails);
    ASSERT_EQ(emails.size(), 1u);
    EXPECT_EQ(VCardMapping::value(merged, emails[0]), "New@X.org"); // from the first in store order
    EXPECT_EQ(book.ids(), (std::vector<std::string>{"1"}));
}

TEST(ContactsServiceTest, MergeAcrossVersionsWritesTheKeptCardsVersion) {
    Book book;
    book.add("old", card({"VERSION:2.1", "N:Łukasz;Ola;;;", "TEL;CELL:600 100 200",
                          "TEL;HOME:600 100 201", "NOTE:x"}));
    book.add("new",
             card({"VERSION:4.0", "N:Łukasz;Ola;;;", "TEL;VALUE=uri;TYPE=work:tel:+48-600-100-299",
                   "TITLE:Inżynier\\, senior", "PHOTO:data:image/png;base64,iVBORw0KGgo="}));
    ASSERT_TRUE(ContactsService::merge(*book.store, book.records()).ok());
    auto written = VCardCodec::write(book.get("old"));
    auto back = VCardCodec::parse(written).cards.at(0);
    EXPECT_EQ(back.version, "2.1");
    EXPECT_EQ(VCardMapping::text(back, Text::jobTitle), "Inżynier, senior");
    EXPECT_EQ(VCardCodec::binary(
                  back.properties.at(VCardMapping::single(back, VCardMapping::Single::picture))),
              std::string("\x89PNG\r\n\x1a\n", 8));
    auto record = ContactsService::record({"old", back});
    ASSERT_EQ(record.phones.size(), 3u);
    EXPECT_EQ(record.phones[2], (ContactRecord::Labeled{"work", "+48-600-100-299"}));
    EXPECT_EQ(written.find("data:"), std::string::npos); // 2.1 has no data: URIs
}

TEST(ContactsServiceTest, MergeFailuresLeaveEveryContactAsItWas) {
    auto fill = [](Book& b) {
        b.add("1", card({"VERSION:3.0", "N:Mendes;Clara;;;", "TEL:212 555 0147", "EMAIL:a@x.org"}));
        b.add("2", card({"VERSION:3.0", "N:Mendes;Clara;;;", "TEL:212 555 0148"}));
        b.add("3", card({"VERSION:3.0", "N:Mendes;Clara;;;", "EMAIL:c@x.org"}));
    };
    {
        // The kept contact was deleted after the search.
        Book book;
        fill(book);
        auto records = book.records();
        book.memory->contacts.erase(book.memory->contacts.begin());
        auto before = book.memory->contacts;
        auto status = ContactsService::merge(*book.store, records);
        EXPECT_TRUE(ContactsService::MergeError::is(status));
        EXPECT_EQ(
            status.message(),
            "These contacts changed since they were found. Choose Look again and try once more.");
        EXPECT_EQ(book.memory->contacts, before);
    }
    for (const char* step : {"read", "save"}) {
        Book book;
        fill(book);
        auto records = book.records();
        auto before = book.memory->contacts;
        book.memory->failAt = step;
        EXPECT_EQ(ContactsService::merge(*book.store, records), book.memory->failure) << step;
        EXPECT_EQ(book.memory->contacts, before) << step;
    }
    {
        // One contact to remove is already gone: the rest merge as usual.
        Book book;
        fill(book);
        auto records = book.records();
        book.memory->contacts.erase(book.memory->contacts.begin() + 1);
        ASSERT_TRUE(ContactsService::merge(*book.store, records).ok());
        EXPECT_EQ(book.ids(), (std::vector<std::string>{"1"}));
        EXPECT_EQ(VCardMapping::items(book.get("1"), List::emails).size(), 2u);
        EXPECT_EQ(VCardMapping::items(book.get("1"), List::phones).size(), 1u);
    }
    {
        // Fewer than two members: nothing is read or written.
        Book book;
        fill(book);
        auto records = book.records();
        book.memory->failAt = "read";
        EXPECT_TRUE(ContactsService::merge(*book.store, {records[0]}).ok());
        EXPECT_EQ(book.memory->saves, 0);
    }
}

} // namespace
} // namespace quillaby

namespace quillaby {
namespace {

// Beyond the writer's field table: what of a removed card stays in the
// merged one. Each row merges `other` into `kept` and lists the lines of the
// given properties in the merged card.
TEST(ContactsServiceTest, MergeKeepsCategoriesXPropertiesOrganisationsAndNotes) {
    struct Row {
        const char* what;
        std::vector<std::string> kept;
        std::vector<std::string> other;
        std::vector<std::string> names; // properties to compare
        std::vector<std::string> merged;
    };
    const std::vector<Row> rows = {
        {"categories are a union, compared without case",
         {"CATEGORIES:Friends,Work"},
         {"CATEGORIES:work,Climbing\\, outdoor", "CATEGORIES:Choir"},
         {"CATEGORIES"},
         {"Friends", "Work", "Climbing, outdoor", "Choir"}},
        {"categories come over to a card that has none",
         {},
         {"CATEGORIES:Family"},
         {"CATEGORIES"},
         {"Family"}},
        {"every X- value the kept card lacks comes over, repeated ones too",
         {"X-CUSTOM-TAG:mine"},
         {"X-CUSTOM-TAG:theirs", "X-CUSTOM-TAG:Mine", "X-GENDER-NOTE:she", "X-GENDER-NOTE:they"},
         {"X-CUSTOM-TAG", "X-GENDER-NOTE"},
         {"mine", "theirs", "she", "they"}},
        {"what the card is (Apple's id, person or company) never comes over",
         {},
         {"X-ABUID:1234:ABPerson", "X-ABShowAs:COMPANY"},
         {"X-ABUID", "X-ABSHOWAS"},
         {}},
        {"a differing organisation becomes a second ORG with all its units",
         {"ORG:Acme Inc.;Sales"},
         {"ORG:Beta Ltd;Research;Lab 2;Room 5", "ORG:Gamma"},
         {"ORG"},
         {"Acme Inc.;Sales", "Beta Ltd;Research;Lab 2;Room 5", "Gamma"}},
        {"an organisation equal but for case is not added",
         {"ORG:Acme Inc."},
         {"ORG:ACME INC."},
         {"ORG"},
         {"Acme Inc."}},
        {"a card without an organisation takes every unit of the other's",
         {"EMAIL:clara@mendes.example"},
         {"ORG:Company;Organization;Division;Room"},
         {"ORG"},
         {"Company;Organization;Division;Room"}},
        {"a card holds one birthday: the kept one stays",
         {"BDAY:1980-04-15"},
         {"BDAY:19810415"},
         {"BDAY"},
         {"1980-04-15"}},
        {"titles and roles repeat",
         {"TITLE:Chief", "ROLE:Lead"},
         {"TITLE:Engineer", "TITLE:chief", "ROLE:Speaker"},
         {"TITLE", "ROLE"},
         {"Chief", "Lead", "Engineer", "Speaker"}},
        {"notes are appended, each as its own paragraph, once",
         {"NOTE:mine"},
         {"NOTE:theirs", "NOTE:mine"},
         {"NOTE"},
         {"mine\\n\\ntheirs"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Book book;
        auto lines = [](std::vector<std::string> extra, const char* tel) {
            std::vector<std::string> all{"VERSION:3.0", "N:Mendes;Clara;;;", tel};
            all.insert(all.end(), extra.begin(), extra.end());
            return all;
        };
        // Equal field counts: the planner keeps the first.
        book.add("kept", card(lines(row.kept, "TEL:+1 212 555 0147")));
        book.add("other", card(lines(row.other, "TEL:+1 212 555 0199")));
        ASSERT_TRUE(ContactsService::merge(*book.store, book.records()).ok());
        ASSERT_EQ(book.ids(), std::vector<std::string>{"kept"});
        const VCard& merged = book.get("kept");
        std::vector<std::string> seen;
        if (row.names == std::vector<std::string>{"CATEGORIES"}) {
            seen = VCardMapping::categories(merged);
        } else {
            for (const auto& p : merged.properties) {
                for (const auto& name : row.names) {
                    if (VCard::sameName(p.name, name)) {
                        seen.push_back(VCardCodec::valueText(p));
                    }
                }
            }
        }
        EXPECT_EQ(seen, row.merged);
    }
}

} // namespace
} // namespace quillaby
