#include "contacts/merge/ContactMerger.hpp"

#include <gtest/gtest.h>

namespace quillaby {
namespace {

using L = ContactRecord::Labeled;
using Values = std::vector<L>;
using Ids = std::vector<std::string>;

ContactRecord contact(std::string id, std::string given, std::string family, Values phones = {},
                      Values emails = {}, std::string org = {}) {
    return {std::move(id),  std::move(given),  std::move(family),
            std::move(org), std::move(phones), std::move(emails)};
}

// The merged lists are always the kept member's lists followed by what was added.
void expectListsAreKeptPlusAdded(const ContactMerger::Plan& p, const ContactRecord& kept) {
    Values phones = kept.phones;
    phones.insert(phones.end(), p.addedPhones.begin(), p.addedPhones.end());
    Values emails = kept.emails;
    emails.insert(emails.end(), p.addedEmails.begin(), p.addedEmails.end());
    EXPECT_EQ(p.merged.phones, phones);
    EXPECT_EQ(p.merged.emails, emails);
}

TEST(ContactMergerTest, NoPlanBelowTwoMembers) {
    EXPECT_FALSE(ContactMerger::plan({}).has_value());
    EXPECT_FALSE(ContactMerger::plan({contact("a", "Ann", "Lee")}).has_value());
}

TEST(ContactMergerTest, KeepsTheFullestMemberFirstOnATie) {
    struct Case {
        std::string name;
        std::vector<ContactRecord> members;
        std::string kept;
        Ids removed;
    };
    const std::vector<Case> cases = {
        {"five fields beat three, even second",
         {contact("a", "Ann", "Lee", {{"", "212 555 0147"}}),
          contact("b", "Ann", "Lee", {{"", "212 555 0147"}, {"", "212 555 0199"}},
                  {{"", "ann@x.org"}})},
         "b",
         {"a"}},
        {"equal counts keep the first",
         {contact("a", "Ann", "Lee"), contact("b", "Lee", "Ann")},
         "a",
         {"b"}},
        {"kept in the middle; others in member order",
         {contact("a", "Ann", ""), contact("b", "Ann", "Lee", {{"", "1234567"}}),
          contact("c", "", "Lee"), contact("d", "Ann", "Lee")},
         "b",
         {"a", "c", "d"}},
        {"a member repeating the kept id is not removed",
         {contact("a", "Ann", "Lee"), contact("a", "Ann", "Lee"), contact("b", "Ann", "")},
         "a",
         {"b"}},
    };
    for (const auto& c : cases) {
        const auto p = ContactMerger::plan(c.members);
        ASSERT_TRUE(p.has_value()) << c.name;
        EXPECT_EQ(p->merged.id, c.kept) << c.name;
        EXPECT_EQ(p->removeIDs, c.removed) << c.name;
    }
}

TEST(ContactMergerTest, FillsOnlyEmptyNameParts) {
    struct Case {
        std::string name;
        ContactRecord kept;
        ContactRecord other;
        std::string given, family, org;
    };
    const std::vector<Case> cases = {
        {"differing names keep the kept one", contact("a", "Tom", "Ashby"),
         contact("b", "Thomas", "Ashby"), "Tom", "Ashby", ""},
        {"a missing family name is taken", contact("a", "Tom", "", {{"", "1234567"}}),
         contact("b", "Thomas", "Ashby"), "Tom", "Ashby", ""},
        {"organisation taken independently", contact("a", "Tom", "Ashby"),
         contact("b", "", "", {}, {}, "Acme"), "Tom", "Ashby", "Acme"},
        {"a blank part counts as filled", contact("a", " ", "Ashby"), contact("b", "Tom", "Ashby"),
         " ", "Ashby", ""},
    };
    for (const auto& c : cases) {
        const auto p = ContactMerger::plan({c.kept, c.other});
        ASSERT_TRUE(p.has_value()) << c.name;
        ASSERT_EQ(p->merged.id, c.kept.id) << c.name;
        EXPECT_EQ(p->merged.givenName, c.given) << c.name;
        EXPECT_EQ(p->merged.familyName, c.family) << c.name;
        EXPECT_EQ(p->merged.organization, c.org) << c.name;
    }
}

TEST(ContactMergerTest, AddsOnlyValuesTheKeptContactLacks) {
    struct Case {
        std::string name;
        Values keptPhones, keptEmails;
        Values otherPhones, otherEmails;
        Values addedPhones, addedEmails;
    };
    const std::vector<Case> cases = {
        {"same number in another form is not added",
         {{"mobile", "+1 212 555 0147"}},
         {},
         {{"home", "(212) 555-0147"}, {"work", "212 555 0199"}},
         {},
         {{"work", "212 555 0199"}},
         {}},
        {"short numbers compare as typed",
         {{"", "112"}},
         {},
         {{"", "112"}, {"other", "911"}, {"x", "112 "}},
         {},
         {{"other", "911"}, {"x", "112 "}},
         {}},
        {"a new number held twice is added once",
         {},
         {},
         {{"home", "212 555 0199"}, {"work", "+1 (212) 555-0199"}},
         {},
         {{"home", "212 555 0199"}},
         {}},
        {"e-mails differing by capitals or spaces are not added",
         {},
         {{"home", "ann@x.org"}},
         {},
         {{"work", "  ANN@X.ORG\n"}, {"", "ann@y.org"}},
         {},
         {{"", "ann@y.org"}}},
        {"texts that are not addresses compare as typed",
         {},
         {{"", "ann"}},
         {},
         {{"", "ann"}, {"", "ANN"}},
         {},
         {{"", "ANN"}}},
    };
    for (const auto& c : cases) {
        const auto kept = contact("a", "Ann", "Lee", c.keptPhones, c.keptEmails, "Acme Corp");
        const auto other = contact("b", "Ann", "", c.otherPhones, c.otherEmails);
        const auto p = ContactMerger::plan({kept, other});
        ASSERT_TRUE(p.has_value()) << c.name;
        ASSERT_EQ(p->merged.id, "a") << c.name;
        EXPECT_EQ(p->addedPhones, c.addedPhones) << c.name;
        EXPECT_EQ(p->addedEmails, c.addedEmails) << c.name;
        expectListsAreKeptPlusAdded(*p, kept);
    }
}

TEST(ContactMergerTest, ThreeMembersAddInMemberOrder) {
    const auto a = contact("a", "", "Lee", {{"home", "212 555 0100"}});
    const auto b = contact("b", "Ann", "Lee", {{"home", "212 555 0100"}, {"work", "212 555 0101"}},
                           {{"", "ann@lee.org"}, {"work", "ann@work.org"}});
    const auto c = contact("c", "Annie", "", {{"mobile", "212 555 0101"}, {"", "212 555 0102"}},
                           {{"", "ann@lee.org"}, {"", "annie@lee.org"}}, "Lee & Co");
    const auto p = ContactMerger::plan({a, b, c});
    ASSERT_TRUE(p.has_value());

    ContactMerger::Plan expected;
    expected.merged =
        contact("b", "Ann", "Lee",
                {{"home", "212 555 0100"}, {"work", "212 555 0101"}, {"", "212 555 0102"}},
                {{"", "ann@lee.org"}, {"work", "ann@work.org"}, {"", "annie@lee.org"}}, "Lee & Co");
    expected.removeIDs = {"a", "c"};
    expected.addedPhones = {{"", "212 555 0102"}};
    expected.addedEmails = {{"", "annie@lee.org"}};
    EXPECT_EQ(*p, expected);
}

} // namespace
} // namespace quillaby
