// Helpers of the settings-executor and listing tests: fixtures copied into a fresh folder,
// Documents opened on them, and documents saved and read back from disk.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Docweave/docweave.h"
#include "common/testing/test_support.h"

namespace docweave::test {

// A file of Docweave/tests/data.
std::filesystem::path fixture(std::string_view name);

using kestrune::testing::ScratchFolder;

// A Document with `file` registered and opened (output folder: the file's folder).
std::unique_ptr<Docweave::Document> open_document(const std::filesystem::path& file);

// Saves the open document to `file` and opens that file again, as a user would.
wordml::WordDocument save_and_reopen(Docweave::Document& document,
                                     const std::filesystem::path& file);

// The body's own paragraphs / the first body table of a document.
std::vector<wordml::Paragraph> paragraphs(wordml::WordDocument& document);
wordml::Table first_table(wordml::WordDocument& document);

// The markup of a node as written, for before/after comparisons.
std::string markup(pugi::xml_node node);

// Whether a run carries a page break (w:br of type page) / a line break (w:br without type).
bool has_page_break(const wordml::Run& run);
bool has_line_break(const wordml::Run& run);

// A document whose body holds one paragraph per text (plain runs) and nothing else, written
// to `file` from the fill-body.docx package (its styles and header stay).
void write_paragraph_document(const std::filesystem::path& file,
                              const std::vector<std::string>& texts);

}  // namespace docweave::test
