// What the abstract-table, output and table-verb tests share: a scratch folder, pictures of a
// given pixel size, the templates, standard output of a call, and the outside programs that
// read PDFs (pdftotext) or run the tool.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace docweave::testing {

// A fresh folder for one test, removed with everything in it at the end.
class ScratchFolder {
  public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // The names of the regular files in the folder, sorted.
    std::vector<std::string> names() const;

  private:
    std::filesystem::path path_;
};

// Templates made by tests/data/make_table_templates.py: with and without the "Table Grid" style.
std::filesystem::path grid_template();
std::filesystem::path no_grid_template();

// Writes a PNG of `width` x `height` pixels (one colour) to `file`.
void write_png(const std::filesystem::path& file, int width, int height);

// What `call` printed on standard output.
std::string stdout_of(const std::function<void()>& call);

struct ProgramResult {
    int status = -1;  // exit status; -1 when it did not exit normally
    std::string out;
    std::string err;
};

// Runs `argv` (no shell) with standard output and error captured.
ProgramResult run_program(const std::vector<std::string>& argv);

// The text pdftotext reads from page `page` (counted from 1) of `pdf`.
std::string pdf_page_text(const std::filesystem::path& pdf, int page);
// The number of pages pdfinfo reports.
int pdf_page_count(const std::filesystem::path& pdf);

// The saved main document part's body, as pugixml prints it without indentation.
std::string saved_body_xml(const std::filesystem::path& docx);

}  // namespace docweave::testing
