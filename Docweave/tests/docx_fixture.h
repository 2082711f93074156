// Test helpers: .docx files written from literal XML (with libzip), temporary folders, and
// reading parts back from saved files.
#pragma once

#include <filesystem>
#include <map>
#include <string>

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

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
};

// The fixture folder Docweave/tests/data.
std::filesystem::path data_file(const std::string& name);

// Runs a command line through the shell; returns its exit status and fills `output` with its
// standard output.
int run_command(const std::string& command, std::string* output = nullptr);

}  // namespace docweave::testing
