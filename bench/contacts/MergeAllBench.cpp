// "Merge all" on a generated book: 3,000 cards of which 614 groups of two or
// three cards share a name (1,433 cards; the other people are saved once),
// merged as the window and `quillaby-cli contacts --merge-same-name --yes`
// do (read, group, merge every same-name group), once as a vdir and once as
// one .vcf file, each in a fresh folder with its own desktop Trash
// ($XDG_DATA_HOME points into the folder). Prints, for each kind, the time
// of the merge and of the whole run, and how many entries and bytes the
// merge put in the Trash. --keep DIR writes the two books (book/ and
// book.vcf) to DIR and merges nothing, for trying the CLI by hand.
//
//   contacts_merge_all_bench [--cards N] [--groups G] [--keep DIR]
#include "../contacts-match/FakeText.hpp"
#include "BookBench.hpp"
#include "contacts/ContactsService.hpp"
#include "contacts/matching/ContactMatcher.hpp"
#include "contacts/stores/ContactStore.hpp"
#include "library/trash/TrashCan.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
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

using bench::Clock;
using bench::cpuMs;
using bench::ms;

// A family name no other person has: syllables spelling the person's number.
std::string uniqueWord(int n) {
    std::string w;
    do {
        w += fake::kSyllables[n % std::size(fake::kSyllables)];
        n /= static_cast<int>(std::size(fake::kSyllables));
    } while (n > 0);
    w[0] = static_cast<char>(w[0] - 'a' + 'A');
    return w;
}

// Cards in book order: the first people of the book have two or three cards
// each (every third person three), the rest one.
std::vector<std::string> book(int cards, int groups) {
    std::mt19937 rng(20261217);
    std::vector<std::string> out;
    for (int person = 0; static_cast<int>(out.size()) < cards; ++person) {
        const std::string given = fake::word(rng, 2);
        const std::string family = fake::word(rng, 1) + uniqueWord(person).substr(0, 40);
        // Numbers of their own: a shared number would join two people.
        const std::string phone = "+1 212 " + std::to_string(3000000 + person);
        const int copies = person < groups ? (person % 3 == 0 ? 3 : 2) : 1;
        for (int c = 0; c < copies && static_cast<int>(out.size()) < cards; ++c) {
            std::ostringstream card;
            card << "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:bench-" << person << "-" << c
                 << "\r\nN:" << family << ";" << given << ";;;\r\nFN:" << given << " " << family
                 << "\r\nTEL;TYPE=CELL:" << phone << "\r\n";
            if (c > 0) {
                card << "TEL;TYPE=WORK:+1 646 " << 3000000 + person * 4 + c << "\r\nEMAIL:" << given
                     << "." << person << "." << c << "@example.org\r\n";
            }
            if (person % 5 == 0) {
                card << "NOTE:Met at the " << fake::word(rng, 2) << " conference\r\n";
            }
            card << "END:VCARD\r\n";
            out.push_back(card.str());
        }
    }
    return out;
}




void mergeAll(bool vdir, const std::vector<std::string>& cards) {
    std::string pattern = (fs::temp_directory_path() / "quillaby-merge-all-XXXXXX").string();
    const fs::path dir = ::mkdtemp(pattern.data());
    bench::writeBook(dir, cards);
    ::setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    const std::shared_ptr<TrashCan> trash = newDesktopTrashCan();
    ContactStore::Options options;
    options.putAside = [trash](const std::string& path) { return trash->moveToTrash(path); };

    const auto start = Clock::now();
    std::unique_ptr<ContactStore> store;
    auto status = vdir ? openVdirContactStore((dir / "book").string(), store, options)
                       : openVcfFileContactStore((dir / "book.vcf").string(), store, options);
    std::vector<ContactRecord> records;
    if (status.ok()) {
        status = ContactsService::fetchAll(*store, records);
    }
    std::vector<std::vector<ContactRecord>> same;
    for (auto& g : ContactMatcher::groups(records)) {
        if (!g.namesDiffer()) {
            same.push_back(std::move(g.members));
        }
    }
    const auto merging = Clock::now();
    const double cpu = cpuMs();
    ContactsService::MergeOutcome outcome;
    if (status.ok()) {
        outcome = ContactsService::mergeGroups(*store, same);
        status = outcome.status;
    }
    const auto end = Clock::now();
    const double mergeCpu = cpuMs() - cpu;

    long entries = 0;
    std::uintmax_t bytes = 0;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir / "data" / "Trash" / "files", ec)) {
        ++entries;
        bytes += e.is_regular_file() ? e.file_size() : 0;
    }
    std::printf("%-5s %zu cards, %zu same-name groups: merge %.0f ms (%.0f ms of CPU; read and "
                "group %.0f ms), %d removed, %d failed, Trash: %ld entries, %.2f MB%s%s\n",
                vdir ? "vdir" : ".vcf", cards.size(), same.size(), ms(end - merging), mergeCpu,
                ms(merging - start), outcome.removed, outcome.failed, entries, bytes / 1e6,
                status.ok() ? "" : " — ", status.ok() ? "" : status.message().c_str());
    fs::remove_all(dir, ec);
}

} // namespace

int main(int argc, char** argv) {
    int cards = 3000;
    int groups = 614;
    std::string keep;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--cards") == 0) {
            cards = std::atoi(argv[i + 1]);
        } else if (std::strcmp(argv[i], "--groups") == 0) {
            groups = std::atoi(argv[i + 1]);
        } else if (std::strcmp(argv[i], "--keep") == 0) {
            keep = argv[i + 1];
        }
    }
    const auto all = book(cards, groups);
    if (!keep.empty()) {
        bench::writeBook(keep, all);
        std::printf("wrote %s/book and %s/book.vcf (%zu cards)\n", keep.c_str(), keep.c_str(),
                    all.size());
        return 0;
    }
    mergeAll(true, all);
    mergeAll(false, all);
    return 0;
}
