// Templates for the fill benchmark: the package benchmark's Word-like template
// (docweave_package_make_template.h) with placeholders put into it, some split over three runs
// of different fonts and some next to tracked insertions and deletions.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace docweave::bench {

struct FillTemplate {
    std::filesystem::path file;
    std::size_t body_paragraphs = 0;   // the body's own paragraphs
    std::size_t cell_paragraphs = 0;   // paragraphs in table cells
    std::size_t placeholder_uses = 0;  // occurrences in body paragraphs and cells
    std::size_t filled_cells = 0;      // cells holding a placeholder
    std::size_t unpacked_bytes = 0;    // all parts inflated
};

// The 100 placeholders the templates use, "【欄位00】" to "【欄位99】", in turn.
std::vector<std::string> fill_placeholders();

// Writes a template of `pages` pages to `file`: five of every eight body-text paragraphs end
// with a placeholder (one in six of those split over three runs, one in forty after a tracked
// insertion and deletion), and 400 table cells (or all, when there are fewer) hold one; the
// page breaks, tables and pictures are the package template's. About 6,000 placeholder uses
// and 15,000 paragraphs for 500 pages.
FillTemplate make_fill_template(const std::filesystem::path& file, int pages);

}  // namespace docweave::bench
