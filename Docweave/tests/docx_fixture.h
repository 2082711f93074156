// Test helpers: .docx files written from literal XML (with libzip), and reading parts back from
// saved files.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Docweave/wordml/word_document.h"
#include "common/testing/test_support.h"

namespace docweave::testing {

inline constexpr const char* kWNamespace =
    "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

// <w:document> with the usual namespace declarations around <w:body>body</w:body>.
std::string document_xml(const std::string& body);

// A styles part holding a table style named "Table Grid" (id "TableGrid") and a paragraph style.
std::string styles_with_table_grid();

// Where write_docx puts the main part, and what else the main part relates to.
struct DocxLayout {
    std::string main_part = "word/document.xml";  // named in _rels/.rels
    // Further relationships of the main part, {type ("header", "footer", "footnotes",
    // "endnotes", "hyperlink" ...), target relative to the main part's folder}, with the ids
    // rId10, rId11 ... in order. Header, footer and notes parts also get their content types.
    std::vector<std::pair<std::string, std::string>> relationships = {};
};

// Writes a minimal package: [Content_Types].xml, _rels/.rels, the main part
// (word/document.xml unless `layout` says otherwise), its relationships (with a styles
// relationship when `parts` has word/styles.xml) and every extra part given. An empty
// `document` leaves the main part out.
void write_docx(const std::filesystem::path& file, const std::string& document,
                const std::map<std::string, std::string>& parts = {},
                const DocxLayout& layout = {});

// Every entry of a zip, name -> inflated bytes.
std::map<std::string, std::string> read_zip(const std::filesystem::path& file);

using kestrune::testing::ScratchFolder;

// A package written by write_docx(`document`, `parts`) into a scratch folder of its own, and
// opened: the shape of the layer's markup-in, operation, markup-out tests.
struct OpenedDocx {
    explicit OpenedDocx(const std::string& document,
                        const std::map<std::string, std::string>& parts = {});
    ScratchFolder dir;
    wordml::WordDocument document;
};

// The fixture folder Docweave/tests/data.
std::filesystem::path data_file(const std::string& name);

}  // namespace docweave::testing
