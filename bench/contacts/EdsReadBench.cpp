// Reading an address book through Evolution Data Server against reading the
// same cards from a vdir: N generated cards are added to EDS's Personal
// book, the cards as EDS gives them back are written one per file into a
// vdir, then the window's read (open the book, read every card into
// records) runs on both, rounds interleaved, with the grouping after it.
// Prints the median of each; never fails a build. Run it beside a private
// EDS (it talks to the session's EDS and fills its Personal book):
//
//   tests/support/eds-session.sh build/bench/contacts/contacts_eds_bench [--cards N] [--rounds R]
#include "BookBench.hpp"
#include "contacts/ContactsService.hpp"
#include "contacts/eds/EdsAddressBooks.hpp"
#include "contacts/matching/ContactMatcher.hpp"
#include "contacts/stores/ContactStore.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <libebook/libebook.h>
#include <random>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace quillaby;

namespace {

using bench::Clock;
using bench::cpuMs;
using bench::ms;



std::string word(std::mt19937& rng, int syllables) {
    static const char* parts[] = {"an", "be", "ca", "do", "el", "fi", "ga", "ho", "ir", "ju",
                                  "ka", "lo", "ma", "ne", "or", "pa", "ri", "sa", "tu", "vi"};
    std::uniform_int_distribution<int> pick(0, 19);
    std::string out;
    for (int i = 0; i < syllables; ++i) {
        out += parts[pick(rng)];
    }
    out[0] = static_cast<char>(out[0] - 'a' + 'A');
    return out;
}

// Phone-export style 3.0 cards; about 5 % a second card of an earlier person
// with another number.
std::vector<std::string> cards(int count) {
    std::mt19937 rng(20261217);
    std::uniform_int_distribution<int> digit(0, 9);
    std::uniform_int_distribution<int> percent(0, 99);
    const auto number = [&] {
        std::string n = "+1 212 555 ";
        for (int i = 0; i < 4; ++i) {
            n += static_cast<char>('0' + digit(rng));
        }
        return n;
    };
    std::vector<std::pair<std::string, std::string>> people;
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) {
        std::string given, family;
        if (!people.empty() && percent(rng) < 5) {
            std::tie(given, family) =
                people[std::uniform_int_distribution<std::size_t>(0, people.size() - 1)(rng)];
        } else {
            given = word(rng, 2);
            family = word(rng, 3);
            people.emplace_back(given, family);
        }
        std::string c = "BEGIN:VCARD\r\nVERSION:3.0\r\nN:" + family + ";" + given +
                        ";;;\r\nFN:" + given + " " + family + "\r\nTEL;TYPE=CELL:" + number() +
                        "\r\nEMAIL;TYPE=HOME:" + given + "." + std::to_string(i) +
                        "@example.org\r\n";
        if (i % 3 == 0) {
            c += "ADR;TYPE=HOME:;;" + std::to_string(i % 997) + " " + word(rng, 2) + " Street;" +
                 word(rng, 2) + ";;" + std::to_string(10000 + i % 89999) + ";United States\r\n";
        }
        if (i % 5 == 0) {
            c += "NOTE:Met at the " + word(rng, 2) + " conference\r\n";
        }
        out.push_back(c + "END:VCARD\r\n");
    }
    return out;
}

EBookClient* personal() {
    GError* error = nullptr;
    ESourceRegistry* registry = e_source_registry_new_sync(nullptr, &error);
    if (registry == nullptr) {
        std::fprintf(stderr, "EDS registry: %s\n", error->message);
        std::exit(1);
    }
    ESource* source = e_source_registry_ref_source(registry, EdsAddressBooks::kPersonalUID);
    auto* client = E_BOOK_CLIENT(
        e_book_client_connect_sync(source, static_cast<guint32>(-1), nullptr, &error));
    g_object_unref(source);
    g_object_unref(registry);
    if (client == nullptr) {
        std::fprintf(stderr, "EDS book: %s\n", error->message);
        std::exit(1);
    }
    return client;
}

struct Run {
    double read = 0, group = 0, cpu = 0;
    std::size_t records = 0, groups = 0;
};

Run find(bool eds, const fs::path& vdir) {
    Run run;
    const double cpu = cpuMs();
    const auto start = Clock::now();
    std::unique_ptr<ContactStore> store;
    auto status = eds ? openEdsContactStore(EdsAddressBooks::kPersonalUID, store)
                      : openVdirContactStore(vdir.string(), store);
    std::vector<ContactRecord> records;
    if (status.ok()) {
        status = ContactsService::fetchAll(*store, records);
    }
    if (!status.ok()) {
        std::fprintf(stderr, "read: %s\n", status.message().c_str());
        std::exit(1);
    }
    const auto read = Clock::now();
    const auto groups = ContactMatcher::groups(records);
    run.read = ms(read - start);
    run.group = ms(Clock::now() - read);
    run.cpu = cpuMs() - cpu;
    run.records = records.size();
    run.groups = groups.size();
    return run;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    int count = 50000;
    int rounds = 5;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--cards") {
            count = std::atoi(argv[i + 1]);
        } else if (a == "--rounds") {
            rounds = std::atoi(argv[i + 1]);
        }
    }
    if (std::getenv("QUILLABY_EDS_SESSION") == nullptr) {
        std::fprintf(stderr, "run this through tests/support/eds-session.sh: it fills the "
                             "Personal book of the session's EDS\n");
        return 2;
    }
    EBookClient* client = personal();
    const auto all = cards(count);
    const auto addStart = Clock::now();
    constexpr std::size_t kBatch = 1000;
    for (std::size_t from = 0; from < all.size(); from += kBatch) {
        GSList* batch = nullptr;
        for (std::size_t i = std::min(all.size(), from + kBatch); i-- > from;) {
            batch = g_slist_prepend(batch, e_contact_new_from_vcard(all[i].c_str()));
        }
        GError* error = nullptr;
        if (!e_book_client_add_contacts_sync(client, batch, E_BOOK_OPERATION_FLAG_NONE, nullptr,
                                             nullptr, &error)) {
            std::fprintf(stderr, "add: %s\n", error->message);
            return 1;
        }
        g_slist_free_full(batch, g_object_unref);
    }
    std::printf("added %d cards to EDS in %.1f s\n", count, ms(Clock::now() - addStart) / 1e3);

    // The vdir holds the cards exactly as EDS gives them.
    const fs::path vdir =
        fs::temp_directory_path() / ("quillaby-eds-bench-" + std::to_string(::getpid()));
    fs::create_directories(vdir);
    GSList* contacts = nullptr;
    GError* error = nullptr;
    if (!e_book_client_get_contacts_sync(client, "", &contacts, nullptr, &error)) {
        std::fprintf(stderr, "get: %s\n", error->message);
        return 1;
    }
    std::size_t written = 0;
    for (GSList* l = contacts; l != nullptr; l = l->next) {
        gchar* text = e_vcard_to_string(E_VCARD(l->data), EVC_FORMAT_VCARD_30);
        char name[32];
        std::snprintf(name, sizeof name, "%06zu.vcf", written++);
        std::ofstream(vdir / name, std::ios::binary) << text;
        g_free(text);
    }
    g_slist_free_full(contacts, g_object_unref);
    g_object_unref(client);

    std::vector<double> edsRead, edsGroup, edsCpu, vdirRead, vdirGroup, vdirCpu;
    Run last[2];
    for (int r = 0; r < rounds; ++r) {
        for (bool eds : {true, false}) {
            const Run run = find(eds, vdir);
            (eds ? edsRead : vdirRead).push_back(run.read);
            (eds ? edsGroup : vdirGroup).push_back(run.group);
            (eds ? edsCpu : vdirCpu).push_back(run.cpu);
            last[eds ? 0 : 1] = run;
        }
    }
    std::printf("%zu cards, %d rounds interleaved, medians (this process's CPU; EDS's own "
                "process not counted)\n",
                written, rounds);
    std::printf("  EDS (EBookClient cursor): read %8.1f ms  group %7.1f ms  cpu %8.1f ms  "
                "records %zu  groups %zu\n",
                median(edsRead), median(edsGroup), median(edsCpu), last[0].records, last[0].groups);
    std::printf("  vdir (same cards):        read %8.1f ms  group %7.1f ms  cpu %8.1f ms  "
                "records %zu  groups %zu\n",
                median(vdirRead), median(vdirGroup), median(vdirCpu), last[1].records,
                last[1].groups);
    std::printf("  EDS / vdir read: %.2f\n", median(edsRead) / std::max(1e-9, median(vdirRead)));
    fs::remove_all(vdir);
    return 0;
}
