#include "contacts/ContactRecord.hpp"

#include <gtest/gtest.h>
#include <unordered_set>

namespace quillaby {
namespace {

using L = ContactRecord::Labeled;

ContactRecord make(std::string given, std::string family, std::string org,
                   std::vector<L> phones = {}, std::vector<L> emails = {}) {
    return {"id",           std::move(given),  std::move(family),
            std::move(org), std::move(phones), std::move(emails)};
}

TEST(ContactRecordTest, FullNameFallsBackInOrder) {
    struct Case {
        ContactRecord record;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {make("Clara", "Mendes", "Acme"), "Clara Mendes"},
        {make("", "Mendes", "Acme"), "Mendes"},
        {make("Clara", "", ""), "Clara"},
        {make("", "", "Acme Inc."), "Acme Inc."},
        {make("", "", "", {{"mobile", "+1 (212) 555-0147"}}, {{"", "a@b.c"}}), "+1 (212) 555-0147"},
        {make("", "", "", {}, {{"home", "clara@example.org"}, {"", "x@y.z"}}), "clara@example.org"},
        {make("", "", ""), "No name"},
        // Blank parts are texts too: they are joined as they are.
        {make(" ", "Mendes", ""), "  Mendes"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.record.fullName(), c.expected);
    }
}

TEST(ContactRecordTest, FieldCountCountsFilledTextsAndEveryValue) {
    EXPECT_EQ(make("", "", "").fieldCount(), 0);
    EXPECT_EQ(make(" ", "", "").fieldCount(), 1);
    EXPECT_EQ(make("A", "B", "C").fieldCount(), 3);
    EXPECT_EQ(make("A", "", "", {{"", "1"}, {"", "1"}}, {{"", "a@b"}}).fieldCount(), 4);
}

TEST(ContactRecordTest, EqualityAndHashCoverEveryFieldAndListOrder) {
    const ContactRecord base =
        make("Clara", "Mendes", "Acme", {{"mobile", "1"}, {"home", "2"}}, {{"work", "c@d.e"}});
    EXPECT_EQ(base, base);
    EXPECT_EQ(std::hash<ContactRecord>{}(base), std::hash<ContactRecord>{}(ContactRecord(base)));

    std::vector<ContactRecord> variants(7, base);
    variants[0].id = "other";
    variants[1].givenName = "Clára";
    variants[2].familyName = "";
    variants[3].organization = "Acme ";
    std::swap(variants[4].phones[0], variants[4].phones[1]);
    variants[5].emails[0].label = "home";
    variants[6].phones.pop_back();
    std::unordered_set<ContactRecord> distinct{base};
    for (const auto& v : variants) {
        EXPECT_NE(v, base);
        distinct.insert(v);
    }
    EXPECT_EQ(distinct.size(), variants.size() + 1);

    EXPECT_NE((L{"mobile", "1"}), (L{"home", "1"}));
    EXPECT_NE((L{"mobile", "1"}), (L{"mobile", "2"}));
}

} // namespace
} // namespace quillaby
