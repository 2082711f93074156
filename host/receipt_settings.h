// The receipt program's settings: an INI file in the user's configuration folder, read with
// QSettings. It is the same file the window reads its product page address from, so one file
// holds everything a user may change:
//
//   [seller]        name, uniform_number, address, phone    the seller block of every receipt
//   [stamps]        exempt_stamp, owner_seal                pictures of the two stamps
//   [template]      path                                    the Word template to fill
//   [output]        folder                                  where receipts go; empty: the
//                                                           folder the request names
//   [product_page]  address                                 the window's web page button
//   [print]         after_issue                             開立後列印: print each receipt once
//                                                           issued (true or false; default false)
//                   printer                                 the CUPS printer to print on; empty:
//                                                           the system's default printer
//
// Relative paths are taken from the folder of the INI file. Missing values take the defaults
// (sample seller details, the stamps and template shipped in the resource folder); a value that
// cannot be used (not a text, an empty seller name, a stamp picture that does not exist, an
// address that is not a URL) or a file that cannot be parsed also falls back to the default,
// and each fallback is reported through the warning callback, naming the key and the file.
//
// A template path that names a missing file is kept as it is: the user asked for that template,
// so the receipt fails (and the journal says why) instead of quietly using ours.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace kestrune::receipt {

struct SellerDetails {
    std::string name;
    std::string uniform_number;
    std::string address;
    std::string phone;
    bool operator==(const SellerDetails&) const = default;
};

// Printing receipts (receipt_printer.h).
struct PrintSettings {
    bool after_issue = false;  // 開立後列印
    std::string printer;       // a CUPS destination; empty: the system's default printer
    bool operator==(const PrintSettings&) const = default;
};

struct ReceiptSettings {
    SellerDetails seller;
    std::filesystem::path exempt_stamp_picture;  // 免用統一發票專用章
    std::filesystem::path owner_seal_picture;    // 負責人章
    std::filesystem::path template_path;
    std::filesystem::path output_folder;  // empty: the request's "存檔路徑", mapped
    std::string product_page;
    PrintSettings print;
    bool operator==(const ReceiptSettings&) const = default;
};

using Warn = std::function<void(const std::string& message)>;

// The settings file: <user config folder>/kestrune/receipt-window.ini, the user configuration
// folder being $XDG_CONFIG_HOME or ~/.config (the Windows user settings folder on Windows).
std::filesystem::path settings_file_path();

// The defaults: sample seller details, and the template and sample stamps in
// `resource_folder` (the folder holding 收據範本.docx, 免用統一發票章.png, 負責人章.png).
ReceiptSettings default_settings(const std::filesystem::path& resource_folder);

// Reads `file` (see above), falling back to default_settings(resource_folder) value by value.
// Reports each fallback through `warn`; a missing file is not a fault and gives no warning.
ReceiptSettings load_settings(const std::filesystem::path& file,
                              const std::filesystem::path& resource_folder, const Warn& warn);

// Writes every key to `file` when no such file exists yet, so a user finds the keys to edit:
// the sample seller details and the product page address, and the paths empty (the shipped
// template and stamps, the request's folder), so that they follow the program when it moves.
// An existing file is left alone. Reports a failure to write through `warn`.
void write_settings_if_missing(const std::filesystem::path& file, const Warn& warn);

// Writes the [print] keys of `print` into `file` (created when missing), keeping every other key.
// Returns false, reporting through `warn`, when the file cannot be written.
bool save_print_settings(const std::filesystem::path& file, const PrintSettings& print,
                         const Warn& warn);

}  // namespace kestrune::receipt
