#include "contacts/matching/ContactMatcher.hpp"

#include "contacts/ContactsService.hpp"
#include "contacts/vcard/VCardCodec.hpp"

#include <gtest/gtest.h>

namespace quillaby {
namespace {

namespace CM = ContactMatcher;
using Ids = std::vector<std::string>;
using Texts = std::vector<std::string>;

struct Person {
    std::string id;
    std::string given;
    std::string family;
    Texts phones = {};
    Texts emails = {};
    std::string org = {};
};

ContactRecord record(const Person& p) {
    ContactRecord r{p.id, p.given, p.family, p.org, {}, {}};
    for (const auto& v : p.phones) {
        r.phones.push_back({"mobile", v});
    }
    for (const auto& v : p.emails) {
        r.emails.push_back({"", v});
    }
    return r;
}

std::vector<ContactRecord> records(const std::vector<Person>& people) {
    std::vector<ContactRecord> out;
    for (const auto& p : people) {
        out.push_back(record(p));
    }
    return out;
}

struct Found {
    Ids members;
    Texts reasons;
    bool operator==(const Found&) const = default;
};

void PrintTo(const Found& f, std::ostream* os) {
    *os << "{";
    for (const auto& m : f.members) {
        *os << m << " ";
    }
    *os << "/";
    for (const auto& r : f.reasons) {
        *os << " " << r;
    }
    *os << "}";
}

std::vector<Found> found(const std::vector<ContactGroup>& groups) {
    std::vector<Found> out;
    for (const auto& g : groups) {
        Found f;
        for (const auto& m : g.members) {
            f.members.push_back(m.id);
        }
        f.reasons = g.reasons;
        out.push_back(f);
    }
    return out;
}

TEST(ContactMatcherTest, NormNameFoldsSplitsAndSortsWords) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Mendes, Clara", "clara mendes"},
        {"clara  MENDES", "clara mendes"},
        {"Clára Mendes", "clara mendes"},
        {"Cla\u0301ra Mendes", "clara mendes"}, // decomposed accent
        {"García-López, José", "garcia jose lopez"},
        {"ＣＬＡＲＡ　ｍｅｎｄｅｓ", "clara mendes"}, // full-width letters and space
        {"O'Brien", "brien o"},
        {"Anna 😀 Lee!", "anna lee"},
        {"Straße", "strasse"},
        {"Mül\u00ADler", "muller"}, // a soft hyphen does not split a word
        {"Иван ПЕТРОВ", "иван петров"},
        {"Flat 12B", "12b flat"},
        {std::string("Ann\0Lee", 7), "ann lee"}, // a NUL byte is a separator too
        {"Ann\xff"
         "a",
         "a ann"}, // an invalid byte separates words
        {"", ""},
        {" .,- ", ""},
    };
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(CM::normName(in), out) << in;
    }
}

TEST(ContactMatcherTest, CharacterCountCountsWhatTheUserSees) {
    EXPECT_EQ(CM::characterCount(""), 0u);
    EXPECT_EQ(CM::characterCount("ab"), 2u);
    EXPECT_EQ(CM::characterCount("e\u0301"), 1u);
    EXPECT_EQ(CM::characterCount("👍🏽"), 1u);
    EXPECT_EQ(CM::characterCount("🇫🇷🇩🇪"), 2u);
    EXPECT_EQ(CM::characterCount("a\xff"), 2u);
}

TEST(ContactMatcherTest, NameKeyFromPersonElseOrganisation) {
    struct Case {
        Person p;
        std::optional<std::string> key;
    };
    const std::vector<Case> cases = {
        {{"1", "Clara", "Mendes"}, "clara mendes"},
        {{"1", "Mendes", "Clara", {}, {}, "Acme"}, "clara mendes"},
        {{"1", "", "Lee"}, "lee"},
        {{"1", "A", "B"}, "a b"},
        {{"1", "A", ""}, std::nullopt},
        {{"1", "李", ""}, std::nullopt},
        {{"1", "", "", {}, {}, "Acme Inc."}, "org:acme inc"},
        {{"1", "", "", {}, {}, "X"}, std::nullopt},
        // Any name part, even punctuation, rules out the organisation key.
        {{"1", ".", "", {}, {}, "Acme Inc."}, std::nullopt},
        {{"1", " ", "", {}, {}, "Acme Inc."}, std::nullopt},
        {{"1", "", "", {"212 555 0147"}, {"a@b.c"}}, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CM::nameKey(record(c.p)), c.key) << c.p.given << "|" << c.p.family;
    }
}

TEST(ContactMatcherTest, NormPhoneKeepsLastTenAsciiDigits) {
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"+1 212 555 0147", "2125550147"},
        {"212 555 0147", "2125550147"},
        {"1-212-555-0147", "2125550147"},
        {"(212) 555-0147", "2125550147"},
        {"+44 161 496 0321", "1614960321"},
        {"0161 496 0321", "1614960321"},
        {"555 0147", "5550147"},
        {"555 014", std::nullopt},
        {"112", std::nullopt},
        {"", std::nullopt},
        {"２１２５５５０１４７", std::nullopt}, // full-width digits are not ASCII
        {"٢١٢٥٥٥٠١٤٧", std::nullopt},
    };
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(CM::normPhone(in), out) << in;
    }
}

TEST(ContactMatcherTest, EmailKeyTrimsLowersAndNeedsAnAt) {
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"  Clara@Example.ORG \n", "clara@example.org"},
        {"\t\u00A0a@b\u2028", "a@b"},
        {"a@b", "a@b"},
        {"ÉLODIE@x.fr", "élodie@x.fr"},
        {"@b", std::nullopt},
        {"abc", std::nullopt},
        {" \n ", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(CM::emailKey(in), out) << in;
    }
}

TEST(ContactMatcherTest, GroupsJoinContactsThatShareAKey) {
    struct Case {
        std::string name;
        std::vector<Person> people;
        std::vector<Found> expected;
    };
    const std::vector<Case> cases = {
        {"swapped name parts",
         {{"a", "Clara", "Mendes"}, {"b", "Mendes", "Clara"}},
         {{{"a", "b"}, {"Same name"}}}},
        {"organisations, and a person named like one",
         {{"a", "", "", {}, {}, "Acme Inc."},
          {"b", "Acme Inc", ""},
          {"c", "", "", {}, {}, "ACME, inc"}},
         {{{"a", "c"}, {"Same name"}}}},
        {"one-letter names", {{"a", "A", ""}, {"b", "A", ""}}, {}},
        {"phones with prefixes and punctuation",
         {{"a", "Ann", "", {"+1 212 555 0147"}}, {"b", "Bob", "", {"(212) 555-0147"}}},
         {{{"a", "b"}, {"Same phone number"}}}},
        {"seven digits is a key of its own",
         {{"a", "Ann", "", {"555 0147"}}, {"b", "Bob", "", {"212 555 0147"}}},
         {}},
        {"short numbers never match", {{"a", "Ann", "", {"112"}}, {"b", "Bob", "", {"112"}}}, {}},
        {"e-mail case and spaces",
         {{"a", "Ann", "", {}, {" Clara@Example.org "}},
          {"b", "Bob", "", {}, {"clara@example.org"}}},
         {{{"a", "b"}, {"Same e-mail"}}}},
        {"three characters with an @ is a key",
         {{"a", "Ann", "", {}, {"a@b"}}, {"b", "Bob", "", {}, {"A@B"}}},
         {{{"a", "b"}, {"Same e-mail"}}}},
        {"texts that are not addresses",
         {{"a", "Ann", "", {}, {"ab", "abc"}}, {"b", "Bob", "", {}, {"ab", "abc"}}},
         {}},
        {"a number repeated in one contact",
         {{"a", "Ann", "", {"212 555 0147", "+1 212 555 0147"}}, {"b", "Bob", ""}},
         {}},
        {"a repeated number does not add a reason",
         {{"a", "Ann", "Lee", {"212 555 0147", "212 555 0147"}}, {"b", "Lee", "Ann"}},
         {{{"a", "b"}, {"Same name"}}}},
        {"chain through phone then e-mail",
         {{"a", "Ann", "", {"212 555 0147"}},
          {"b", "Bob", "", {"2125550147"}, {"x@y.z"}},
          {"c", "Cid", "", {}, {"X@Y.Z"}}},
         {{{"a", "b", "c"}, {"Same phone number", "Same e-mail"}}}},
        {"all three reasons",
         {{"a", "Ann", "Lee", {"212 555 0147"}},
          {"b", "Ann", "Lee", {}, {"x@y.z"}},
          {"c", "Cid", "", {"212 555 0147"}, {"x@y.z"}}},
         {{{"a", "b", "c"}, {"Same name", "Same phone number", "Same e-mail"}}}},
        {"groups in order of first member; late members join early groups",
         {{"a", "Ann", "Lee"},
          {"x", "Xan", "Roe"},
          {"y", "Yul", "Ko"},
          {"b", "Roe", "Xan"},
          {"z", "Zed", ""},
          {"c", "Lee", "Ann"}},
         {{{"a", "c"}, {"Same name"}}, {{"x", "b"}, {"Same name"}}}},
        {"a contact read twice is not its own duplicate",
         {{"a", "Ann", "Lee"}, {"a", "Ann", "Lee"}},
         {}},
        {"nothing shared", {{"a", "Ann", ""}, {"b", "Bob", ""}}, {}},
        {"no contacts", {}, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(found(CM::groups(records(c.people))), c.expected) << c.name;
    }
}

TEST(ContactMatcherTest, GroupMembersAreTheInputRecords) {
    const auto input = records({{"a", "Ann", "Lee", {"212 555 0147"}, {"ann@x.org"}},
                                {"q", "Quin", ""},
                                {"b", "Lee", "Ann"}});
    const auto groups = CM::groups(input);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].members, (std::vector<ContactRecord>{input[0], input[2]}));
    EXPECT_EQ(groups[0].id(), "a|b");
}

TEST(ContactMatcherTest, NamesDifferIgnoresMembersWithoutANameKey) {
    struct Case {
        std::string name;
        std::vector<Person> members;
        bool differ;
    };
    const std::vector<Case> cases = {
        {"different names", {{"a", "Tom", "Ashby"}, {"b", "Thomas", "Ashby"}}, true},
        {"same name in another form", {{"a", "Tom", "Ashby"}, {"b", "ASHBY", "tom"}}, false},
        {"named and nameless", {{"a", "Tom", "Ashby"}, {"b", "", ""}}, false},
        {"named and one letter", {{"a", "Tom", "Ashby"}, {"b", "T", ""}}, false},
        {"person and organisation",
         {{"a", "Tom", "Ashby"}, {"b", "", "", {}, {}, "Ashby Tom"}},
         true},
        {"third member differs",
         {{"a", "Tom", "Ashby"}, {"b", "", ""}, {"c", "Tim", "Ashby"}},
         true},
    };
    for (const auto& c : cases) {
        const ContactGroup g{records(c.members), {}};
        EXPECT_EQ(g.namesDiffer(), c.differ) << c.name;
    }
}

TEST(ContactMatcherTest, ReasonsLookOnlyAtTheGivenMembers) {
    const auto members = records({{"a", "Ann", "Lee", {"212 555 0147"}, {"a@b.c"}},
                                  {"b", "Bob", "", {"+1 212 555 0147"}, {"d@e.f"}}});
    EXPECT_EQ(CM::reasons(members), (Texts{"Same phone number"}));
    EXPECT_EQ(CM::reasons({members[0]}), Texts{});
    EXPECT_EQ(CM::reasons({}), Texts{});
}

// Pairs of real-world cards, read as the stores read them: grouped or not,
// with the reasons and whether the names differ.
TEST(ContactMatcherTest, CardsThatAreNotPeopleAndNumbersOfOtherCountries) {
    struct Pair {
        const char* what;
        std::string first; // content lines of a 3.0 card, CR LF separated
        std::string second;
        Texts reasons; // empty: not grouped
        bool namesDiffer = false;
    };
    const std::vector<Pair> pairs = {
        {"a company card (X-ABShowAs) is not the person whose name its FN resembles",
         "N:;;;;\r\nFN:ACME\\, INC\r\nORG:ACME\\, Inc\r\nX-ABShowAs:COMPANY",
         "N:Inc;Acme;;;\r\nFN:Acme Inc",
         {}},
        {"two company cards join by their organisation, whatever their FN",
         "N:;;;;\r\nFN:ACME\\, INC\r\nORG:ACME\\, Inc\r\nX-ABShowAs:COMPANY",
         "FN:Acme Inc.\r\nORG:Acme Inc.", Texts{"Same name"}},
        {"KIND:org has no person name even with N filled",
         "N:Works;Gas;;;\r\nFN:Gas Works\r\nORG:Gasworks Ltd\r\nKIND:org",
         "N:Works;Gas;;;\r\nFN:Gas Works",
         {}},
        {"an FN equal to ORG after normalisation names no person: an organisation key",
         "FN:acme inc\r\nORG:Acme\\, Inc.\r\nTEL:+1 212 555 0147",
         "N:Lee;Ann;;;\r\nTEL:212 555 0147", Texts{"Same phone number"}, true},
        {"an FN that is the card's own number gives no name",
         "N:;;;;\r\nFN:212.555.0147\r\nTEL:212.555.0147",
         "N:Mendes;Clara;;;\r\nTEL:+1 212 555 0147", Texts{"Same phone number"}, false},
        {"an FN that is the card's own e-mail gives no name", "FN:Clara@X.org\r\nEMAIL:clara@x.org",
         "N:Mendes;Clara;;;\r\nEMAIL:CLARA@x.org", Texts{"Same e-mail"}, false},
        {"a number in FN that is not the card's own stays a name",
         "N:;;;;\r\nFN:212 555 0199\r\nTEL:212.555.0147",
         "N:Mendes;Clara;;;\r\nTEL:+1 212 555 0147", Texts{"Same phone number"}, true},
        {"different explicit country codes never match",
         "N:A;B;;;\r\nTEL:+1-221-5423789",
         "N:C;D;;;\r\nTEL:+31-221-5423789",
         {}},
        {"00 is an explicit code too",
         "N:A;B;;;\r\nTEL:0031 221 5423789",
         "N:C;D;;;\r\nTEL:+1 221 542 3789",
         {}},
        {"the same explicit code matches", "N:A;B;;;\r\nTEL:+31 221 5423789",
         "N:C;D;;;\r\nTEL:0031-221-5423789", Texts{"Same phone number"}, true},
        {"a number without a code still matches one with a code",
         "N:A;B;;;\r\nTEL:+44 161 496 0321", "N:C;D;;;\r\nTEL:0161 496 0321",
         Texts{"Same phone number"}, true},
    };
    for (const auto& pair : pairs) {
        SCOPED_TRACE(pair.what);
        std::vector<ContactRecord> people;
        for (const auto* lines : {&pair.first, &pair.second}) {
            const auto doc =
                VCardCodec::parse("BEGIN:VCARD\r\nVERSION:3.0\r\n" + *lines + "\r\nEND:VCARD\r\n");
            ASSERT_EQ(doc.cards.size(), 1u);
            people.push_back(ContactsService::record(
                {std::to_string(people.size() + 1) + ".vcf", doc.cards[0]}));
        }
        const auto groups = CM::groups(people);
        if (pair.reasons.empty()) {
            EXPECT_TRUE(groups.empty()) << groups.front().reasons.front();
            continue;
        }
        ASSERT_EQ(groups.size(), 1u);
        EXPECT_EQ(groups[0].reasons, pair.reasons);
        EXPECT_EQ(groups[0].namesDiffer(), pair.namesDiffer);
    }
}

} // namespace
} // namespace quillaby
