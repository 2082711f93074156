// Names of receipt files, and their reservation in the output folder.
//
// A receipt is two files with one base name, "<yyyymmdd>-<nnn>-<buyer>" + ".docx" / ".pdf":
// the receipt's date, its running number on that date (001, 002, ... 999, 1000, ...) and the
// buyer's name made safe for a file name ("20250104-003-王小明.pdf"). Names are never reused:
// the next number is one above the highest already in the folder for that date, and both files
// are created exclusively before anything is written into them, so neither another program
// instance nor a receipt written meanwhile is ever overwritten.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

namespace kestrune::receipt {

// The buyer's name as a file name part: control characters dropped; path separators and the
// characters Windows refuses (/ \ : * ? " < > |) and every run of two or more dots become "_";
// runs of white space become one blank; blanks and dots at either end removed; at most
// 40 characters. May be empty.
std::string file_name_part(std::string_view buyer);

// The two files of one receipt, created empty and exclusively. Until keep() is called the
// destructor removes them again, so a receipt that failed leaves nothing half-written behind.
// Move-only.
class ReservedReceiptFiles {
  public:
    // Reserves the next free base name for `date` and `buyer` in `folder`, creating the folder
    // (and its parents) when missing. Throws std::filesystem::filesystem_error when the folder
    // cannot be made or read or a file cannot be created.
    static ReservedReceiptFiles reserve(const std::filesystem::path& folder,
                                        std::chrono::year_month_day date, std::string_view buyer);

    ReservedReceiptFiles(ReservedReceiptFiles&& other) noexcept;
    ReservedReceiptFiles& operator=(ReservedReceiptFiles&&) = delete;
    ReservedReceiptFiles(const ReservedReceiptFiles&) = delete;
    ReservedReceiptFiles& operator=(const ReservedReceiptFiles&) = delete;
    ~ReservedReceiptFiles();

    const std::filesystem::path& folder() const { return folder_; }
    const std::string& base_name() const { return base_name_; }
    std::filesystem::path docx() const { return folder_ / (base_name_ + ".docx"); }
    std::filesystem::path pdf() const { return folder_ / (base_name_ + ".pdf"); }

    // The receipt is complete: the files stay.
    void keep() { kept_ = true; }

  private:
    ReservedReceiptFiles(std::filesystem::path folder, std::string base_name)
        : folder_(std::move(folder)), base_name_(std::move(base_name)) {}

    std::filesystem::path folder_;
    std::string base_name_;
    bool kept_ = false;
};

}  // namespace kestrune::receipt
