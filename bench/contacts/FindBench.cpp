// Finding duplicate contacts the way the window does (open the book, read
// every card into records, group them) on a generated book of 50,000 cards,
// once as a vdir and once as one .vcf file, runs of the two interleaved.
// Prints the median of each part, and a digest of the groups so that two
// builds can be compared; --dump FILE writes the groups as text, --keep DIR
// leaves the two books in DIR (book/ and book.vcf) for the app or the CLI,
// --book DIR reads such books again instead of making new ones.
//
//   contacts_find_bench [--cards N] [--rounds R] [--dump FILE] [--keep DIR | --book DIR]
//                       [--only vdir|vcf]
//
// --only measures one of the two books (for a profiler); --records FILE
// writes every record read (grouped or not), in the form of --dump.
//
// The book: phone-export style 3.0 cards (names, labelled numbers and
// e-mails, an address, an organisation for some, notes, UID and REV), one in
// 25 a real sample card from tests/data/contacts, and about 5 % second copies
// of an earlier person written differently (another number format, capitals,
// swapped name parts, a company card with the same address).
#include "../contacts-match/FakeText.hpp"
#include "contacts/matching/ContactMatcher.hpp"
#include "BookBench.hpp"
#include "contacts/ContactsService.hpp"
#include "contacts/stores/ContactStore.hpp"
#include "contacts/vcard/VCardCodec.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace fs = std::filesystem;
using namespace quillaby;

namespace {

using fake::digits;
using fake::upper;
using fake::word;

std::vector<std::string> sampleCards() {
    std::vector<std::string> cards;
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(fs::path(QUILLABY_TEST_DATA) / "contacts")) {
        files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        std::ifstream in(file, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        for (const auto& card : VCardCodec::parse(ss.str()).cards) {
            cards.push_back(VCardCodec::write(card));
        }
    }
    return cards;
}

struct Person {
    std::string given, family, org, area, local, email;
};

std::string personCard(const Person& p, int i, std::mt19937& rng) {
    std::ostringstream c;
    c << "BEGIN:VCARD\r\nVERSION:3.0\r\nPRODID:-//Apple Inc.//iPhone OS 17.1//EN\r\n";
    c << "N:" << p.family << ";" << p.given << ";;;\r\nFN:" << p.given << " " << p.family << "\r\n";
    if (!p.org.empty()) {
        c << "ORG:" << p.org << ";\r\nTITLE:" << word(rng, 3) << "\r\n";
    }
    if (!p.email.empty()) {
        c << "item1.EMAIL;type=INTERNET;type=pref:" << p.email << "\r\n"
          << "item1.X-ABLabel:_$!<Other>!$_\r\n";
    }
    if (!p.local.empty()) {
        c << "TEL;type=CELL;type=VOICE;type=pref:+1 (" << p.area << ") " << p.local.substr(0, 3)
          << "-" << p.local.substr(3) << "\r\n";
    }
    if (i % 2) {
        c << "TEL;type=HOME;type=VOICE:" << digits(rng, 10) << "\r\n";
    }
    if (i % 3 == 0) {
        c << "ADR;type=HOME;type=pref:;;" << i % 997 << " " << word(rng, 2) << " Street;"
          << word(rng, 2) << ";;" << digits(rng, 5) << ";United States\r\n";
    }
    if (i % 5 == 0) {
        c << "NOTE:Met at the " << word(rng, 2)
          << " conference\\, talked about the long folding lines that some writers produce "
             "when a note runs on\r\n and on.\r\n";
    }
    if (i % 7 == 0) {
        c << "BDAY:19" << 50 + i % 50 << "-0" << 1 + i % 9 << "-1" << i % 10 << "\r\n";
    }
    c << "UID:" << std::hex << (0x1000000 + i) * 2654435761u << std::dec << "-bench-" << i
      << "\r\nREV:2026-12-16T10:00:00Z\r\nEND:VCARD\r\n";
    return c.str();
}

std::vector<std::string> book(int count) {
    std::mt19937 rng(20261216);
    std::bernoulli_distribution coin(0.5);
    const auto samples = sampleCards();
    std::vector<Person> people;
    std::vector<std::string> cards;
    cards.reserve(static_cast<std::size_t>(count));
    std::uniform_int_distribution<int> shareDraw(0, 99);
    for (int i = 0; i < count; ++i) {
        if (i % 25 == 24) {
            auto card = samples[static_cast<std::size_t>(i / 25) % samples.size()];
            card.insert(card.find('\n') + 1, "UID:sample-" + std::to_string(i) + "\r\n");
            cards.push_back(std::move(card));
            continue;
        }
        if (!people.empty() && shareDraw(rng) < 5) {
            std::uniform_int_distribution<std::size_t> pick(0, people.size() - 1);
            Person p = people[pick(rng)];
            switch (i % 4) {
            case 0: // name parts swapped, in capitals
                std::swap(p.given, p.family);
                p.given = upper(p.given);
                break;
            case 1: // another given name, the number written another way
                p.given = word(rng, 2);
                p.email.clear();
                p.area = p.area.substr(0, 3);
                break;
            case 2: // a company card with the address in capitals
                p.given.clear();
                p.family.clear();
                p.org = word(rng, 2) + " Ltd";
                p.local.clear();
                p.email = "  " + upper(p.email);
                break;
            default: // the same card again
                break;
            }
            cards.push_back(personCard(p, i, rng));
            continue;
        }
        Person p;
        p.given = word(rng, 2);
        p.family = word(rng, 3);
        p.area = digits(rng, 3);
        p.local = digits(rng, 7);
        p.email = p.given + "." + std::to_string(i) + "@example.org";
        if (coin(rng)) {
            p.org = word(rng, 2) + " Inc.";
        }
        cards.push_back(personCard(p, i, rng));
        people.push_back(std::move(p));
    }
    return cards;
}


using bench::Clock;
using bench::cpuMs;
using bench::ms;



struct Run {
    double read = 0, group = 0, cpu = 0;
    std::vector<ContactRecord> records;
    std::vector<ContactGroup> groups;
};

Run find(bool vdir, const fs::path& dir) {
    Run run;
    const double cpu = cpuMs();
    const auto start = Clock::now();
    std::unique_ptr<ContactStore> store;
    auto status = vdir ? openVdirContactStore((dir / "book").string(), store)
                       : openVcfFileContactStore((dir / "book.vcf").string(), store);
    if (status.ok()) {
        status = ContactsService::fetchAll(*store, run.records);
    }
    if (!status.ok()) {
        std::fprintf(stderr, "read failed: %s\n", status.message().c_str());
        std::exit(1);
    }
    const auto read = Clock::now();
    run.groups = ContactMatcher::groups(run.records);
    run.read = ms(read - start);
    run.group = ms(Clock::now() - read);
    run.cpu = cpuMs() - cpu;
    return run;
}

// Groups as text: one line per group (id, reasons, names differ), one per member.
std::string groupText(const std::vector<ContactGroup>& groups) {
    std::string out;
    for (const auto& g : groups) {
        out += "group";
        for (const auto& r : g.reasons) {
            out += " | " + r;
        }
        out += g.namesDiffer() ? " | names differ\n" : "\n";
        for (const auto& m : g.members) {
            out +=
                "  " + m.id + " / " + m.givenName + " / " + m.familyName + " / " + m.organization;
            for (const auto& p : m.phones) {
                out += " / " + p.label + ": " + p.value;
            }
            for (const auto& e : m.emails) {
                out += " / " + e.label + ": " + e.value;
            }
            out += "\n";
        }
    }
    return out;
}

std::uint64_t digest(std::string_view text) {
    std::uint64_t h = 14695981039346656037ull;
    for (unsigned char c : text) {
        h = (h ^ c) * 1099511628211ull;
    }
    return h;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char* argv[]) {
    int count = 50'000, rounds = 7;
    std::string dump, keep, given, only, recordsFile;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--cards")) {
            count = std::atoi(argv[i + 1]);
        } else if (!std::strcmp(argv[i], "--rounds")) {
            rounds = std::atoi(argv[i + 1]);
        } else if (!std::strcmp(argv[i], "--dump")) {
            dump = argv[i + 1];
        } else if (!std::strcmp(argv[i], "--keep")) {
            keep = argv[i + 1];
        } else if (!std::strcmp(argv[i], "--book")) {
            given = argv[i + 1];
        } else if (!std::strcmp(argv[i], "--records")) {
            recordsFile = argv[i + 1];
        } else if (!std::strcmp(argv[i], "--only")) {
            only = argv[i + 1];
        }
    }
    fs::path dir;
    if (!given.empty()) {
        dir = given;
    } else if (keep.empty()) {
        std::string pattern = (fs::temp_directory_path() / "quillaby-find-XXXXXX").string();
        dir = ::mkdtemp(pattern.data());
    } else {
        dir = keep;
    }
    if (given.empty()) {
        bench::writeBook(dir, book(count));
    }

    std::vector<double> vdirRead, vdirGroup, vcfRead, vcfGroup, vdirCpu, vcfCpu;
    std::string texts[2], recordTexts[2];
    std::size_t groups[2] = {}, records[2] = {};
    std::uint64_t all[2] = {};
    for (int r = 0; r < rounds; ++r) {
        for (bool vdir : {true, false}) {
            if (!only.empty() && only != (vdir ? "vdir" : "vcf")) {
                continue;
            }
            auto run = find(vdir, dir);
            (vdir ? vdirRead : vcfRead).push_back(run.read);
            (vdir ? vdirGroup : vcfGroup).push_back(run.group);
            (vdir ? vdirCpu : vcfCpu).push_back(run.cpu);
            if (r == 0) {
                texts[vdir] = groupText(run.groups);
                // Every record, grouped or not, as single-member groups.
                std::vector<ContactGroup> each;
                for (const auto& record : run.records) {
                    each.push_back({{record}, {}});
                }
                recordTexts[vdir] = groupText(each);
                all[vdir] = digest(recordTexts[vdir]);
                groups[vdir] = run.groups.size();
                records[vdir] = run.records.size();
            }
        }
    }
    std::printf("%d rounds, medians in ms\n", rounds);
    for (bool vdir : {true, false}) {
        if (!only.empty() && only != (vdir ? "vdir" : "vcf")) {
            continue;
        }
        const double read = median(vdir ? vdirRead : vcfRead);
        const double group = median(vdir ? vdirGroup : vcfGroup);
        std::printf("%s read %.1f + group %.1f = %.1f, CPU %.1f  (%zu records digest %016llx, "
                    "%zu groups digest %016llx)\n",
                    vdir ? "vdir:" : "vcf: ", read, group, read + group,
                    median(vdir ? vdirCpu : vcfCpu), records[vdir],
                    static_cast<unsigned long long>(all[vdir]), groups[vdir],
                    static_cast<unsigned long long>(digest(texts[vdir])));
    }
    if (!dump.empty()) {
        std::ofstream(dump) << "vdir\n" << texts[1] << "vcf\n" << texts[0];
    }
    if (!recordsFile.empty()) {
        std::ofstream(recordsFile) << "vdir\n" << recordTexts[1] << "vcf\n" << recordTexts[0];
    }
    if (keep.empty() && given.empty()) {
        fs::remove_all(dir);
    }
    return 0;
}
