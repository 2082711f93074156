// Names of receipt files.
//
// A receipt is two files with one base name, "<yyyymmdd>-<nnn>-<buyer>" + ".docx" / ".pdf":
// the receipt's date, its running number on that date (001, 002, ... 999, 1000, ...) and the
// buyer's name made safe for a file name ("20250104-003-王小明.pdf"). Numbers are never reused:
// the next number is one above the highest of that date that any file in the folder holds, and
// any file in the seller's other receipt folders (book_folders.h) holds or their journals name
// (a receipt being issued there is named in its journal before its files exist). Choosing it and
// committing the files happen while the issuer holds the folder (receipt_folder.h), so two
// programs never give two receipts one number.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune::receipt {

// The buyer's name, a cleaned text as its characters (receipt_text.h clean_text), as a file name
// part in UTF-8: tab, line feed, carriage return and the bidirectional overrides and isolates
// (U+202A-U+202E, U+2066-U+2069, which make a name like "王\u202Efdp.exe" show reversed in file
// managers) dropped; path separators and the characters Windows refuses (/ \ : * ? " < > |) and
// every run of two or more dots become "_"; runs of white space become one blank; blanks and dots
// at either end removed; at most 40 characters. May be empty.
std::string file_name_part(std::u32string_view buyer);

// The two files of one receipt.
struct ReceiptFiles {
    std::filesystem::path folder;
    std::string base_name;
    std::string number;  // the receipt's number: base_name without the buyer, "20250104-003"

    std::filesystem::path docx() const { return folder / (base_name + ".docx"); }
    std::filesystem::path pdf() const { return folder / (base_name + ".pdf"); }
};

// The files of the next receipt of `date` for `buyer` (cleaned, as file_name_part takes it) in
// `folder`, numbered after every receipt of that date in `folder` and in `other_folders` (`folder`
// itself, and folders that do not exist, may be among them). Throws
// std::filesystem::filesystem_error when `folder` cannot be read, and std::system_error when
// another folder or its journal exists but cannot be read: a number is never chosen without
// looking. REQUIRES: the caller holds the folder (ReceiptFolder) until the files are committed.
ReceiptFiles next_receipt_files(const std::filesystem::path& folder,
                                std::chrono::year_month_day date, std::u32string_view buyer,
                                const std::vector<std::filesystem::path>& other_folders = {});

// True for the name of a receipt file: "<8 digits>-<digits>" + ".docx" or ".pdf", or
// "<8 digits>-<digits>-<anything>" + ".docx" or ".pdf".
bool is_receipt_file_name(std::string_view file_name);

// What the name of a receipt file tells: "20250104-003-王小明.pdf" is the receipt 003 of
// 2025-01-04, its number "20250104-003", for the buyer "王小明" (as made safe for a file name).
struct ReceiptFileName {
    std::chrono::year_month_day date;
    std::string number;
    std::string buyer;
};
// nullopt when `file_name` is not the name of a receipt file or its date does not exist.
std::optional<ReceiptFileName> read_receipt_file_name(std::string_view file_name);

}  // namespace kestrune::receipt
