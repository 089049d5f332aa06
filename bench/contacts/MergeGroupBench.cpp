// Merging one large group: N cards of one person, each with its own number,
// e-mail and category, merged into one through a single .vcf file (the
// store a large exported book usually is). The work must grow linearly
// with N: compare the time per card across 10,000, 20,000 and 100,000.
//   build-*/bench/contacts/contacts_bench --benchmark_filter=MergeGroup
#include "contacts/ContactsService.hpp"
#include "contacts/stores/ContactStore.hpp"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <fstream>

namespace quillaby {
namespace {

namespace fs = std::filesystem;

void BM_MergeGroup(benchmark::State& state) {
    const auto n = static_cast<int>(state.range(0));
    std::string pattern = (fs::temp_directory_path() / "quillaby-merge-XXXXXX").string();
    const fs::path dir = ::mkdtemp(pattern.data());
    const fs::path file = dir / "book.vcf";
    for (auto _ : state) {
        state.PauseTiming();
        {
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            for (int i = 0; i < n; ++i) {
                out << "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:m" << i
                    << "\r\nN:Mendes;Clara;;;\r\nFN:Clara Mendes\r\nTEL;TYPE=CELL:+1 212 "
                    << 1000000 + i << "\r\nEMAIL:clara" << i << "@x.org\r\nCATEGORIES:c" << i % 50
                    << "\r\nX-CUSTOM-" << i % 7 << ":v\r\nEND:VCARD\r\n";
            }
        }
        std::unique_ptr<ContactStore> store;
        openVcfFileContactStore(file.string(), store);
        std::vector<ContactRecord> records;
        ContactsService::fetchAll(*store, records);
        state.ResumeTiming();
        const auto status = ContactsService::merge(*store, records);
        if (!status.ok()) {
            state.SkipWithError(status.message().c_str());
        }
    }
    state.counters["cards"] = n;
    // Seconds per card (shown with an SI prefix: 20u is 20 microseconds).
    state.counters["per card"] =
        benchmark::Counter(static_cast<double>(state.iterations() * n),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    fs::remove_all(dir);
}
BENCHMARK(BM_MergeGroup)
    ->Arg(10000)
    ->Arg(20000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace
} // namespace quillaby
