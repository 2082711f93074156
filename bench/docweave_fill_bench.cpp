// Speed of execute_set on generated templates of 50, 150 and 500 pages, open to saved file,
// against the baselines it must stay near:
//   docweave_fill_inflate_deflate  the package alone: every part inflated, and the main part
//                                  (one byte changed) deflated again
//   docweave_fill_open_save        open + save with no change (the main part is copied as is)
//   docweave_fill_open_touch_save  open + one attribute change + save (the main part rewritten)
//   docweave_fill_execute_set      open, queue 100 placeholders, execute_set, save
//   docweave_fill_execute_set_only the same, execute_set alone timed
// Run a Release build without sanitizers:  build-release/bin/bench_docweave_fill
// Peak memory, each step its own process since the peak is per process:
//   bench_docweave_fill --write-template PAGES FILE   writes a template, prints its sizes
//   bench_docweave_fill --peak-memory FILE            fills FILE once, prints the peak resident
//                                                     memory of the whole process
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>

#include <benchmark/benchmark.h>

#include "Docweave/docweave.h"
#include "Docweave/package/package.h"
#include "docweave_fill_make_template.h"

namespace {

using docweave::bench::FillTemplate;

std::filesystem::path work_folder() {
    static const auto folder = [] {
        auto path = std::filesystem::temp_directory_path() /
                    ("docweave-fill-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
        return path;
    }();
    return folder;
}

const FillTemplate& template_of(int pages) {
    static std::map<int, FillTemplate> made;
    auto found = made.find(pages);
    if (found == made.end()) {
        const auto file = work_folder() / ("template-" + std::to_string(pages) + ".docx");
        found = made.emplace(pages, docweave::bench::make_fill_template(file, pages)).first;
    }
    return found->second;
}

void describe(benchmark::State& state, const FillTemplate& made) {
    state.counters["paragraphs"] = static_cast<double>(made.body_paragraphs + made.cell_paragraphs);
    state.counters["uses"] = static_cast<double>(made.placeholder_uses);
    state.counters["unpacked_MB"] = static_cast<double>(made.unpacked_bytes) / 1e6;
    state.counters["docx_MB"] = static_cast<double>(std::filesystem::file_size(made.file)) / 1e6;
}

// Opens `file` in `document` and queues the 100 placeholders' settings.
void queue_fill(docweave::Docweave::Document& document, const std::filesystem::path& file) {
    document.set_word_version_path("bench", file.string());
    document.run_version("bench");
    const auto placeholders = docweave::bench::fill_placeholders();
    for (std::size_t i = 0; i < placeholders.size(); ++i) {
        std::string value = "填入值" + std::to_string(i);
        if (i == 7) {
            value += "$$$page$$$續頁";  // one value with a page break
        }
        if (i == 8) {
            value += "\n第二行";
        }
        document.set(placeholders[i], value,
                     {.new_font_size = docweave::wordml::Length::pt(12),
                      .font_color = i % 10 == 0 ? std::optional<docweave::ColorComponents>(
                                                      docweave::ColorComponents{0, 0, 128})
                                                : std::nullopt});
    }
}

void fill(const std::filesystem::path& file, const std::filesystem::path& out) {
    docweave::Docweave::Document document(std::cerr);  // standard output carries the figures
    queue_fill(document, file);
    document.execute_set();
    document.doc->save(out);
}

void BM_inflate_deflate(benchmark::State& state) {
    const auto& made = template_of(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto package = docweave::Package::open(made.file);
        for (const auto& name : package.part_names()) {
            std::string bytes = package.read_part(name);
            if (name == "word/document.xml") {
                bytes[bytes.size() - 3] ^= 1;  // a part given back unchanged is copied as is
            }
            package.write_part(name, std::move(bytes));
        }
        package.save(work_folder() / "inflate-deflate.docx");
    }
    describe(state, made);
}

void BM_open_save(benchmark::State& state) {
    const auto& made = template_of(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto document = docweave::wordml::WordDocument::open(made.file);
        document.save(work_folder() / "open-save.docx");
    }
    describe(state, made);
}

void BM_open_touch_save(benchmark::State& state) {
    const auto& made = template_of(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto document = docweave::wordml::WordDocument::open(made.file);
        document.body().paragraphs().front().set_alignment(
            docweave::wordml::ParagraphAlignment::left);
        document.save(work_folder() / "open-touch-save.docx");
    }
    describe(state, made);
}

void BM_execute_set(benchmark::State& state) {
    const auto& made = template_of(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        fill(made.file, work_folder() / "filled.docx");
    }
    describe(state, made);
}

void BM_execute_set_only(benchmark::State& state) {
    const auto& made = template_of(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        docweave::Docweave::Document document(std::cerr);  // standard output carries the figures
        queue_fill(document, made.file);
        state.ResumeTiming();
        document.execute_set();
        state.PauseTiming();
        document.doc->save(work_folder() / "filled.docx");
        state.ResumeTiming();
    }
    describe(state, made);
}
#define PAGES ->Arg(50)->Arg(150)->Arg(500)->Unit(benchmark::kMillisecond)->MinTime(3)
BENCHMARK(BM_inflate_deflate) PAGES;
BENCHMARK(BM_open_save) PAGES;
BENCHMARK(BM_open_touch_save) PAGES;
BENCHMARK(BM_execute_set) PAGES;
BENCHMARK(BM_execute_set_only) PAGES;

void describe(const FillTemplate& made) {
    std::cout << made.file.string() << ": " << made.body_paragraphs << " body paragraphs, "
              << made.cell_paragraphs << " cell paragraphs, " << made.placeholder_uses
              << " placeholder uses (" << made.filled_cells << " cells), docx "
              << std::filesystem::file_size(made.file) / 1e6 << " MB, unpacked "
              << made.unpacked_bytes / 1e6 << " MB\n";
}

void peak_memory(const std::filesystem::path& file) {
    fill(file, work_folder() / "filled.docx");
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::cout << "fill of " << file.string() << ": peak resident "
              << static_cast<double>(usage.ru_maxrss) * 1024 / 1e6 << " MB\n";  // KiB
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--write-template") {
        describe(docweave::bench::make_fill_template(argv[3], std::atoi(argv[2])));
    } else if (argc == 3 && std::string(argv[1]) == "--peak-memory") {
        peak_memory(argv[2]);
    } else {
        // Keep freed buffers of the large parts in the heap between iterations: otherwise each
        // iteration maps them anew and the page faults' noise swamps the differences measured.
        mallopt(M_MMAP_THRESHOLD, 1 << 30);
        mallopt(M_TRIM_THRESHOLD, 1 << 30);
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }
    std::filesystem::remove_all(work_folder());
    return 0;
}
