// Helpers for the tests that make real receipts: the shipped resources, the text of a PDF
// (pdftotext), the main part of a .docx, the journal's lines.
#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "common/testing/test_support.h"
#include "host/receipt/receipt_settings.h"

namespace kestrune::receipt::testing {

// host/resources in the source tree.
std::filesystem::path resource_folder();

// The defaults over the shipped resources, receipts going to `output_folder` (empty: the
// folder each request names).
ReceiptSettings settings_for(const std::filesystem::path& output_folder);

// The PDF's text, line by line as laid out, with every white-space character removed, so the
// spacing does not matter ("中華民國 114 年" reads "中華民國114年"). Throws when pdftotext
// fails.
std::string pdf_text(const std::filesystem::path& pdf);

// word/document.xml of a .docx.
std::string document_xml(const std::filesystem::path& docx);

// How often `needle` occurs in `text`.
std::size_t occurrences(const std::string& text, const std::string& needle);

// The journal's lines in `folder`.
std::vector<nlohmann::json> journal_lines(const std::filesystem::path& folder);

// The receipt files (.docx and .pdf) in `folder`, by name.
std::vector<std::string> receipt_files(const std::filesystem::path& folder);

// A word on the first page as pdftotext -bbox places it, in points from the page's top left.
struct PdfWord {
    std::string text;
    double x_min, y_min, x_max, y_max;
};
std::vector<PdfWord> pdf_words(const std::filesystem::path& pdf);

// A vertical line the first page draws (a table's cell border), in the same coordinates: read
// from the page's stroked paths as pdftocairo -svg writes them, with their transforms applied.
struct VerticalRule {
    double x, y_top, y_bottom;
};
std::vector<VerticalRule> vertical_rules(const std::filesystem::path& pdf);

}  // namespace kestrune::receipt::testing
