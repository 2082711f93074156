// Whole-program timing of the Docweave package layer on a generated 500-page template, side by
// side with a bare libzip baseline that inflates every part and deflates it again at libzip's
// default level. Rounds rotate the order of the three measurements; medians are reported.
//
//   bench_docweave_package [pages=500] [rounds=7]
//   bench_docweave_package --make FILE [pages=500]     (only writes the template)
#include <zip.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Docweave/package/package.h"
#include "docweave_package_make_template.h"

namespace {

namespace fs = std::filesystem;

// The baseline: what saving a package costs when every part is inflated and deflated again.
void libzip_inflate_deflate(const fs::path& in, const fs::path& out) {
    // Entries are copied in index order, so the output keeps the order of the parts. Opening and
    // reading the source is part of the measured work, as it is for the Package measurements.
    int error = 0;
    zip_t* source = zip_open(in.c_str(), ZIP_RDONLY, &error);
    // ZIP_TRUNCATE starts from an empty archive, so a later round replaces the earlier round's
    // output instead of adding to it.
    zip_t* target = zip_open(out.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (source == nullptr || target == nullptr) {
        throw std::runtime_error("libzip cannot open the baseline files");
    }
    const zip_int64_t count = zip_get_num_entries(source, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_index(source, static_cast<zip_uint64_t>(i), 0, &stat);
        // An empty part still asks for one byte, because malloc(0) may return null.
        void* bytes = std::malloc(stat.size == 0 ? 1 : stat.size);
        zip_file_t* file = zip_fopen_index(source, static_cast<zip_uint64_t>(i), 0);
        if (file == nullptr ||
            zip_fread(file, bytes, stat.size) != static_cast<zip_int64_t>(stat.size)) {
            throw std::runtime_error("libzip cannot inflate " + std::string(stat.name));
        }
        zip_fclose(file);
        // The last argument, 1, hands the buffer to libzip, which frees it once the source is
        // done. It must not be freed here, since its bytes are not read until zip_close.
        zip_source_t* part = zip_source_buffer(target, bytes, stat.size, 1);
        if (zip_file_add(target, stat.name, part, ZIP_FL_ENC_GUESS) < 0) {
            throw std::runtime_error("libzip cannot add " + std::string(stat.name));
        }
    }
    // The deflating happens here: zip_file_add only queues a part, and zip_close compresses and
    // writes them all.
    if (zip_close(target) != 0) {
        throw std::runtime_error("libzip cannot write " + out.string());
    }
    // The source was only read, so it is dropped without writing anything back.
    zip_discard(source);
}

struct Seconds {
    double wall;
    double cpu;  // this process's CPU time: steadier than wall time on a shared machine
};

double cpu_seconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The CPU clock starts before the wall clock and stops after it, because a braced list is
// evaluated left to right. The CPU figure therefore also covers the two wall clock readings.
Seconds seconds_of(const std::function<void()>& work) {
    const double cpu_start = cpu_seconds();
    const auto start = std::chrono::steady_clock::now();
    work();
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
            cpu_seconds() - cpu_start};
}

// Takes a copy, so sorting leaves the caller's samples in round order. The list must not be empty.
// An even count gives the upper middle value: of 4 samples, index 2, the third smallest.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 2 && std::string(argv[1]) == "--make") {
        docweave::bench::make_template_docx(argv[2], argc > 3 ? std::atoi(argv[3]) : 500);
        return 0;
    }
    // atoi gives 0 for text that is not a number, and max turns that into 1, so there is at least
    // one page and median never sees an empty list.
    const int pages = std::max(1, argc > 1 ? std::atoi(argv[1]) : 500);
    const int rounds = std::max(1, argc > 2 ? std::atoi(argv[2]) : 7);
    // The process id keeps the folders of benchmarks running at the same time apart.
    const fs::path dir =
        fs::temp_directory_path() / ("docweave-package-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path source = dir / "template.docx";
    docweave::bench::make_template_docx(source, pages);

    const docweave::Package probe = docweave::Package::open(source);
    const std::string document = probe.read_part("word/document.xml");
    // What a model that changed one word writes back: same size, different bytes.
    std::string changed = document;
    // Only the first "receipt" becomes "Receipt". This relies on the word being in the template's
    // word list.
    changed[changed.find("receipt")] = 'R';
    std::printf("template: %d pages, %zu parts, %ju bytes; word/document.xml %zu bytes inflated\n",
                pages, probe.part_names().size(),
                static_cast<std::uintmax_t>(fs::file_size(source)), document.size());

    // The empty defaults for the samples let the entries below give just a name, an output and the
    // work.
    struct Measure {
        const char* name;
        fs::path output;
        std::function<void()> work;
        std::vector<double> wall = {};
        std::vector<double> cpu = {};
    };
    // Opens the package anew on each call, so a timing covers open, replace and save, and no state
    // carries over between rounds.
    const auto rewrite = [&](const std::string& bytes, const fs::path& output) {
        docweave::Package package = docweave::Package::open(source);
        package.write_part("word/document.xml", bytes);
        package.save(output);
    };
    // The baseline must stay first, because the ratios below are taken against measures[0]. The
    // lambdas hold references to the local paths and strings, which outlive them.
    std::vector<Measure> measures = {
        {"baseline libzip inflate+deflate", dir / "baseline.docx",
         [&] { libzip_inflate_deflate(source, dir / "baseline.docx"); }},
        {"Package open+save (no change)", dir / "unchanged.docx",
         [&] { docweave::Package::open(source).save(dir / "unchanged.docx"); }},
        {"open+write_part(document.xml, same)+save", dir / "same.docx",
         [&] { rewrite(document, dir / "same.docx"); }},
        {"open+write_part(document.xml, 1 word changed)+save", dir / "changed.docx",
         [&] { rewrite(changed, dir / "changed.docx"); }},
    };
    for (Measure& measure : measures) {
        measure.work();  // warm the page cache and the allocator
    }
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t i = 0; i < measures.size(); ++i) {
            // Each round starts one entry later: round 0 runs 0, 1, 2, 3 and round 1 runs 1, 2, 3,
            // 0. No measurement always profits or suffers from its place in the order.
            Measure& measure = measures[(i + static_cast<std::size_t>(round)) % measures.size()];
            const Seconds seconds = seconds_of(measure.work);
            measure.wall.push_back(seconds.wall);
            measure.cpu.push_back(seconds.cpu);
        }
    }

    const double baseline_wall = median(measures[0].wall);
    const double baseline_cpu = median(measures[0].cpu);
    // Sizes come from the files the last round left behind, so the folder may only be removed
    // after the table is printed.
    const auto baseline_size = static_cast<double>(fs::file_size(measures[0].output));
    std::printf("medians of %d rounds%32s %9s %9s %9s %9s %10s %8s\n", rounds, "", "wall ms",
                "wall", "cpu ms", "cpu", "bytes", "size");
    for (const Measure& measure : measures) {
        const auto size = fs::file_size(measure.output);
        // Ratios are relative to the baseline, whose own row shows 1.000x. With a baseline of 200
        // ms, a median of 250 ms prints as 1.250x.
        std::printf("%-52s %9.1f %8.3fx %9.1f %8.3fx %10ju %7.4fx\n", measure.name,
                    median(measure.wall) * 1000, median(measure.wall) / baseline_wall,
                    median(measure.cpu) * 1000, median(measure.cpu) / baseline_cpu,
                    static_cast<std::uintmax_t>(size), static_cast<double>(size) / baseline_size);
    }
    std::printf("target: open+save within 1.3x of the baseline's time, output no larger (<= 1x)\n");
    fs::remove_all(dir);
    return 0;
}
