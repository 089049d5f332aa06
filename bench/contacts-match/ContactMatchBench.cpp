// Grouping a generated address book: 50,000 contacts of which about 5 % are
// second copies of another contact, written differently (swapped name parts,
// capitals and accents, another phone format, an e-mail in capitals).
// Goal: at most 0.5 s per grouping.
#include "contacts/matching/ContactMatcher.hpp"
#include "contacts/merge/ContactMerger.hpp"
#include "FakeText.hpp"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <random>

namespace quillaby {
namespace {

constexpr int kContacts = 50'000;
constexpr double kDuplicateShare = 0.05;

using fake::digits;
using fake::upper;
using fake::word;

std::vector<ContactRecord> addressBook(int count) {
    std::mt19937 rng(20261216);
    std::bernoulli_distribution coin(0.5);
    const int originals = static_cast<int>(count * (1.0 - kDuplicateShare));
    std::vector<ContactRecord> book;
    book.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < originals; ++i) {
        ContactRecord r;
        r.id = "c" + std::to_string(i) + ".vcf";
        r.givenName = word(rng, 2);
        r.familyName = word(rng, 3);
        const std::string area = digits(rng, 3), local = digits(rng, 7);
        r.phones.push_back(
            {"mobile", "+1 (" + area + ") " + local.substr(0, 3) + "-" + local.substr(3)});
        if (coin(rng)) {
            r.phones.push_back({"home", digits(rng, 10)});
        }
        r.emails.push_back({"home", r.givenName + "." + std::to_string(i) + "@example.org"});
        book.push_back(std::move(r));
    }
    std::uniform_int_distribution<int> original(0, originals - 1);
    for (int i = originals; i < count; ++i) {
        const ContactRecord& of = book[static_cast<std::size_t>(original(rng))];
        ContactRecord r;
        r.id = "c" + std::to_string(i) + ".vcf";
        switch (i % 3) {
        case 0: // the same person with name parts swapped and in capitals
            r.givenName = upper(of.familyName);
            r.familyName = of.givenName;
            break;
        case 1: // another given name, the same number written another way
            r.givenName = word(rng, 2);
            r.familyName = of.familyName;
            r.phones.push_back({"work", of.phones[0].value.substr(3)});
            break;
        default: // an organisation card with the same address in capitals
            r.organization = word(rng, 2) + " Ltd";
            r.emails.push_back({"work", "  " + upper(of.emails[0].value)});
            break;
        }
        book.push_back(std::move(r));
    }
    // Duplicates spread through the book rather than all at its end.
    std::shuffle(book.begin(), book.end(), rng);
    return book;
}

void BM_GroupAddressBook(benchmark::State& state) {
    const auto book = addressBook(static_cast<int>(state.range(0)));
    std::size_t groups = 0;
    for (auto _ : state) {
        auto found = ContactMatcher::groups(book);
        groups = found.size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["contacts"] = static_cast<double>(book.size());
    state.counters["groups"] = static_cast<double>(groups);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_GroupAddressBook)->Arg(kContacts)->Unit(benchmark::kMillisecond);

void BM_NormName(benchmark::State& state) {
    const std::string name = "García-López, José Ángel";
    for (auto _ : state) {
        benchmark::DoNotOptimize(ContactMatcher::normName(name));
    }
}
BENCHMARK(BM_NormName);

void BM_PlanAllGroups(benchmark::State& state) {
    const auto found = ContactMatcher::groups(addressBook(kContacts));
    for (auto _ : state) {
        for (const auto& g : found) {
            benchmark::DoNotOptimize(ContactMerger::plan(g.members));
        }
    }
    state.counters["groups"] = static_cast<double>(found.size());
}
BENCHMARK(BM_PlanAllGroups)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace quillaby
