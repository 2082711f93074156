// The receipt program's settings: an INI file in the user's configuration folder, read with
// QSettings. It is the same file the window reads its product page address from, so one file
// holds everything a user may change:
//
//   [seller]        name, uniform_number, address, phone    the seller block of every receipt
//   [stamps]        exempt_stamp, owner_seal                pictures of the two stamps
//   [template]      path                                    the Word template to fill
//   [output]        folder                                  where receipts go; empty: the
//                                                           folder the request names
//                   known_folders                           every folder receipts were issued
//                                                           into or that was chosen here: a
//                                                           QSettings array (known_folders\1\path
//                                                           = ..., known_folders\size = n); the
//                                                           book reads them all (book_folders.h).
//                                                           A file without it has none
//   [product_page]  address                                 the window's web page button: a
//                                                           server of the product page; empty
//                                                           (the default): the page installed
//                                                           with the program (model/launcher.h)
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
#include <string>
#include <vector>

#include "host/platform/program_log.h"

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
    std::vector<std::filesystem::path> known_folders;  // in the order first used
    std::string product_page;                          // empty: the page installed with the program
    PrintSettings print;
    bool operator==(const ReceiptSettings&) const = default;
};

// The keys of the settings file.
namespace setting_keys {
inline constexpr const char* kSellerName = "seller/name";
inline constexpr const char* kSellerNumber = "seller/uniform_number";
inline constexpr const char* kSellerAddress = "seller/address";
inline constexpr const char* kSellerPhone = "seller/phone";
inline constexpr const char* kExemptStamp = "stamps/exempt_stamp";
inline constexpr const char* kOwnerSeal = "stamps/owner_seal";
inline constexpr const char* kTemplate = "template/path";
inline constexpr const char* kOutputFolder = "output/folder";
inline constexpr const char* kKnownFolders = "output/known_folders";  // an array of "path"
inline constexpr const char* kProductPage = "product_page/address";
inline constexpr const char* kPrintAfterIssue = "print/after_issue";
inline constexpr const char* kPrinter = "print/printer";
}  // namespace setting_keys

// The values of the settings file as it holds them, without defaults or checks: what the seller
// settings dialog shows and saves. Texts are trimmed; a path is the text written ("" for the
// default, a relative path taken from the file's folder by resolve_setting_path).
struct SettingsValues {
    SellerDetails seller;
    std::string exempt_stamp;
    std::string owner_seal;
    std::string template_path;
    std::string output_folder;
    PrintSettings print;  // after_issue reads true for "true" or "1", in any case
    bool operator==(const SettingsValues&) const = default;
};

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
// the sample seller details but an empty seller name (the seller has yet to be set up, see
// needs_seller_setup), the product page address, and the paths empty (the shipped template and
// stamps, the request's folder), so that they follow the program when it moves. An existing
// file is left alone. Reports a failure to write through `warn`.
void write_settings_if_missing(const std::filesystem::path& file, const Warn& warn);

// Writes the [print] keys of `print` into `file` (created when missing), keeping every other key,
// and replaces the file in one step as save_settings_values does. Returns false, reporting through
// `warn`, when the file cannot be written.
bool save_print_settings(const std::filesystem::path& file, const PrintSettings& print,
                         const Warn& warn);

// Adds `folder` to the known folders of `file` (created when missing) unless it is there already
// (however spelled: folder_key, book_folders.h), keeping every other key, and replaces the file in
// one step as save_settings_values does. Returns false, reporting through `warn`, when the file
// cannot be written.
bool remember_known_folder(const std::filesystem::path& file, const std::filesystem::path& folder,
                           const Warn& warn);

// Whether the seller has yet to be set up: no settings file, or no seller name in it.
bool needs_seller_setup(const std::filesystem::path& file);

// `value` of a path setting in `file` as a path: relative paths are taken from the file's
// folder; "" stays empty.
std::filesystem::path resolve_setting_path(const std::filesystem::path& file,
                                           const std::string& value);

// The values `file` holds (see SettingsValues); a key that is absent reads "". A missing or
// unreadable file gives all "".
SettingsValues read_settings_values(const std::filesystem::path& file);

// Writes `values` into `file` under the keys above, keeping every other key the file holds (the
// product page address is added with its default when absent), and replaces the file in one
// step: a reader sees the old file or the new one, never a part, and a failure leaves the old
// file as it was. Creates the folder when missing. Throws std::runtime_error naming the file and
// the cause when it cannot be written.
void save_settings_values(const std::filesystem::path& file, const SettingsValues& values);

// Copies `picture` into the folder of the settings file `file` as `name`, "-", eight hex digits
// of the picture's SHA-256 and its extension in lower case ("免用統一發票章-1a2b3c4d.png"), and
// returns that file name: the value to save, so that receipts keep their stamp when the original
// is moved or deleted. An earlier copy of other content is never overwritten, so a settings file
// not yet saved keeps its stamp; a copy of the same content is written again in one step.
// Throws std::runtime_error naming the file when it cannot be read or written.
std::string keep_picture_copy(const std::filesystem::path& file,
                              const std::filesystem::path& picture, const std::string& name);

// Removes the copies keep_picture_copy made for `name` in the folder of `file`, except the one
// called `kept` (the saved value; "" removes them all). Files it cannot remove are left alone.
void remove_picture_copies(const std::filesystem::path& file, const std::string& name,
                           const std::string& kept);

}  // namespace kestrune::receipt
