// What the WordprocessingML layer adds to opening and saving a large template: the package
// alone (open + save, no change) side by side with WordDocument open + save without a change
// (the main part is parsed, serialised and found unchanged, so it is copied as it was) and with
// one paragraph changed (the main part is serialised and compressed again). Whole-program
// timings, medians of several rounds. Usage: bench_docweave_document [pages] [rounds]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <vector>

#include "Docweave/package/package.h"
#include "Docweave/wordml/word_document.h"
#include "docweave_package_make_template.h"
#include "median_time.h"

namespace {

using kestrune::bench::median_ms;

}  // namespace

int main(int argc, char** argv) {
    const int pages = argc > 1 ? std::atoi(argv[1]) : 500;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    const auto folder = std::filesystem::temp_directory_path() / "bench_docweave_document";
    std::filesystem::create_directories(folder);
    const auto input = folder / "template.docx";
    const auto output = folder / "out.docx";
    docweave::bench::make_template_docx(input, pages);
    std::printf("template: %d pages, %ju bytes\n", pages,
                static_cast<std::uintmax_t>(std::filesystem::file_size(input)));

    const double package = median_ms(rounds, [&] { docweave::Package::open(input).save(output); });
    const auto package_size = std::filesystem::file_size(output);
    const double unchanged =
        median_ms(rounds, [&] { docweave::wordml::WordDocument::open(input).save(output); });
    const auto unchanged_size = std::filesystem::file_size(output);
    const double changed = median_ms(rounds, [&] {
        auto document = docweave::wordml::WordDocument::open(input);
        document.body().paragraphs().front().set_text("changed");
        document.save(output);
    });
    const auto changed_size = std::filesystem::file_size(output);

    std::printf("medians of %d rounds                         wall ms   vs package   bytes\n",
                rounds);
    const auto row = [&](const char* name, double ms, std::uintmax_t bytes) {
        std::printf("%-44s %8.1f %10.3fx %9ju\n", name, ms, ms / package, bytes);
    };
    row("package open + save (no change)", package, package_size);
    row("WordDocument open + save (no change)", unchanged, unchanged_size);
    row("WordDocument open + one paragraph + save", changed, changed_size);
    std::filesystem::remove_all(folder);
    return 0;
}
