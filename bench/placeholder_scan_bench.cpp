// Finding which queued placeholders a paragraph holds, the two ways PlaceholderScan knows:
// searching the text for each placeholder, and one pass over the text. The texts are those of
// the fill benchmark's 50-page template (every body paragraph and cell, with its placeholders);
// the queues hold the template's placeholders first, then more of the same form.
// PlaceholderScan::kOnePassFrom is set from this measurement: about the smallest queue where the
// one pass is as fast. Medians of 3 runs over the 1,505 texts, Release:
//   queue          5     20     41     60     80    100    200
//   search each   47    186    346    480    620    764  1,369 us
//   one pass      46     88     51     53     55     57     69 us
// so the two are even at 5 placeholders, and the one pass is 6.8x faster for 41, 13x for 100
// and 20x for 200 (the queue of 20 is steadily slower than 41, unexplained so far). Before it
// read the text in windows, when the one pass looked at every position, it was 4.3x slower than
// searching each for 5 placeholders and only 1.3x faster for 100.
// Run a Release build without sanitizers:  build-release/bin/bench_placeholder_scan
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "Docweave/docweave.h"
#include "Docweave/placeholder_text.h"
#include "docweave_fill_make_template.h"

namespace {

using docweave::PlaceholderScan;

const std::vector<std::string>& texts() {
    static const auto made = [] {
        const auto folder = std::filesystem::temp_directory_path() /
                            ("placeholder-scan-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        const auto filled = docweave::bench::make_fill_template(folder / "template.docx", 50);
        auto document = docweave::wordml::WordDocument::open(filled.file);
        std::vector<std::string> out;
        for (const auto& paragraph : document.body().paragraphs()) {
            out.push_back(paragraph.text());
        }
        for (const auto& table : document.body().tables()) {
            for (const auto& row : table.rows()) {
                for (const auto& cell : row.cells()) {
                    out.push_back(cell.text());
                }
            }
        }
        std::filesystem::remove_all(folder);
        return out;
    }();
    return made;
}

std::vector<std::string> queue_of(std::size_t size) {
    auto out = docweave::bench::fill_placeholders();
    out.resize(std::min(out.size(), size));
    while (out.size() < size) {
        out.push_back("【另欄" + std::to_string(out.size()) + "】");
    }
    return out;
}

void scan_with(benchmark::State& state, PlaceholderScan::Method method) {
    const auto queue = queue_of(static_cast<std::size_t>(state.range(0)));
    const PlaceholderScan scan({queue.begin(), queue.end()}, method);
    std::vector<std::size_t> found;
    for (auto _ : state) {
        for (const auto& text : texts()) {
            scan.find_in(text, found);
            benchmark::DoNotOptimize(found);
        }
    }
    state.counters["texts"] = static_cast<double>(texts().size());
}

void BM_search_each(benchmark::State& state) {
    scan_with(state, PlaceholderScan::Method::search_each);
}
void BM_one_pass(benchmark::State& state) {
    scan_with(state, PlaceholderScan::Method::one_pass);
}

#define QUEUES     \
    ->Arg(5)       \
        ->Arg(20)  \
        ->Arg(41)  \
        ->Arg(60)  \
        ->Arg(80)  \
        ->Arg(100) \
        ->Arg(200) \
        ->Arg(300) \
        ->Arg(400) \
        ->Arg(800) \
        ->Unit(benchmark::kMicrosecond)
BENCHMARK(BM_search_each) QUEUES;
BENCHMARK(BM_one_pass) QUEUES;

}  // namespace

BENCHMARK_MAIN();
