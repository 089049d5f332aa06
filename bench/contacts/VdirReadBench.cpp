// Reading an address book: a vdir of 10,000 .vcf files made from the real
// sample cards in tests/data/contacts (each given its own UID), read with
// the vdir store and turned into records the way a search does; plus the
// codec alone and one merge. Files are warm in the page cache (just written).
//   build-*/bench/contacts/contacts_bench
#include "contacts/ContactsService.hpp"
#include "contacts/stores/ContactStore.hpp"
#include "contacts/vcard/VCardCodec.hpp"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace quillaby {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> sampleCards() {
    std::vector<std::string> cards;
    for (const auto& entry : fs::directory_iterator(fs::path(QUILLABY_TEST_DATA) / "contacts")) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        auto doc = VCardCodec::parse(ss.str());
        for (const auto& card : doc.cards) {
            cards.push_back(VCardCodec::write(card));
        }
    }
    return cards;
}

// A vdir of `count` files, made once per run and removed at exit.
class Vdir {
public:
    explicit Vdir(int count) {
        std::string pattern = (fs::temp_directory_path() / "quillaby-bench-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
        auto cards = sampleCards();
        for (int i = 0; i < count; ++i) {
            auto card = cards[static_cast<std::size_t>(i) % cards.size()];
            auto at = card.find('\n') + 1; // after BEGIN:VCARD
            card.insert(at, "UID:bench-" + std::to_string(i) + "\r\n");
            bytes_ += static_cast<std::int64_t>(card.size());
            std::ofstream(fs::path(path_) / ("c" + std::to_string(i) + ".vcf"), std::ios::binary)
                << card;
        }
    }
    ~Vdir() { fs::remove_all(path_); }
    const std::string& path() const { return path_; }
    std::int64_t bytes() const { return bytes_; }

private:
    std::string path_;
    std::int64_t bytes_ = 0;
};

void BM_ReadVdir(benchmark::State& state) {
    static Vdir vdir(static_cast<int>(state.range(0)));
    std::size_t records = 0;
    for (auto _ : state) {
        std::unique_ptr<ContactStore> store;
        openVdirContactStore(vdir.path(), store);
        std::vector<ContactRecord> out;
        ContactsService::fetchAll(*store, out);
        records = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["records"] = static_cast<double>(records);
    state.counters["files/s"] = benchmark::Counter(
        static_cast<double>(state.iterations() * state.range(0)), benchmark::Counter::kIsRate);
    state.SetBytesProcessed(state.iterations() * vdir.bytes());
}
BENCHMARK(BM_ReadVdir)->Arg(10000)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_ParseSamples(benchmark::State& state) {
    auto cards = sampleCards();
    std::int64_t bytes = 0;
    for (const auto& c : cards) {
        bytes += static_cast<std::int64_t>(c.size());
    }
    for (auto _ : state) {
        for (const auto& c : cards) {
            auto doc = VCardCodec::parse(c);
            benchmark::DoNotOptimize(doc.cards.data());
        }
    }
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["cards/s"] = benchmark::Counter(
        static_cast<double>(state.iterations() * cards.size()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ParseSamples)->Unit(benchmark::kMicrosecond);

// One merge of three duplicates in a vdir: read afresh, copy, journal, renames, fsyncs.
void BM_MergeInVdir(benchmark::State& state) {
    std::unique_ptr<Vdir> vdir;
    for (auto _ : state) {
        state.PauseTiming();
        vdir = std::make_unique<Vdir>(0);
        const char* cards[] = {"N:Lima;Ana;;;\r\nTEL:212 555 0147\r\nEMAIL:a@x.org\r\n",
                               "N:Lima;Ana;;;\r\nTEL:212 555 0199\r\n",
                               "N:Lima;Ana;;;\r\nEMAIL:b@x.org\r\n"};
        for (int i = 0; i < 3; ++i) {
            std::ofstream(fs::path(vdir->path()) / ("m" + std::to_string(i) + ".vcf"),
                          std::ios::binary)
                << "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:m" << i << "\r\n"
                << cards[i] << "END:VCARD\r\n";
        }
        std::unique_ptr<ContactStore> store;
        openVdirContactStore(vdir->path(), store);
        std::vector<ContactRecord> records;
        ContactsService::fetchAll(*store, records);
        state.ResumeTiming();
        auto status = ContactsService::merge(*store, records);
        benchmark::DoNotOptimize(status);
    }
}
BENCHMARK(BM_MergeInVdir)->Unit(benchmark::kMillisecond)->Iterations(50);

} // namespace
} // namespace quillaby
