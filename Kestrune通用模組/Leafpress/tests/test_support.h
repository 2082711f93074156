// Small tools the Leafpress tests share: a scratch folder and the outside programs that read
// PDFs and fonts (pdftotext, pdffonts, fc-match).
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace leafpress::testing {

// A fresh folder for one test, removed with everything in it at the end. Its last component is
// Chinese, like the receipt folder the converter writes into.
class ScratchFolder {
  public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // The names of the files in the folder.
    std::set<std::string> names() const;

  private:
    std::filesystem::path root_;
    std::filesystem::path path_;
};

// Runs `argv` (no shell) and returns its standard output; fails the test on a non-zero exit.
std::string run_program(const std::vector<std::string>& argv);

// The text pdftotext reads from `pdf`.
std::string pdf_text(const std::filesystem::path& pdf);

// A copy of the fixture `name` from the test data folder, placed in `folder` as `as`.
std::filesystem::path copy_fixture(const std::string& name, const std::filesystem::path& folder,
                                   const std::string& as);

}  // namespace leafpress::testing
