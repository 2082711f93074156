// Test helpers: .docx files written from literal XML (with libzip), and reading parts back from
// saved files.
#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "Docweave/wordml/word_document.h"
#include "common/testing/test_support.h"

namespace docweave::testing {

inline constexpr const char* kWNamespace =
    "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

// <w:document> with the usual namespace declarations around <w:body>body</w:body>.
std::string document_xml(const std::string& body);

// A styles part holding a table style named "Table Grid" (id "TableGrid") and a paragraph style.
std::string styles_with_table_grid();

// Writes a minimal package: [Content_Types].xml, _rels/.rels, word/document.xml,
// word/_rels/document.xml.rels (with a styles relationship when `parts` has word/styles.xml)
// and every extra part given. An empty `document` leaves word/document.xml out.
void write_docx(const std::filesystem::path& file, const std::string& document,
                const std::map<std::string, std::string>& parts = {});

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
