#include "host/receipt/book_folders.h"

#include <algorithm>
#include <system_error>

#include "common/drive_path.h"
#include "host/receipt/receipt_issuer.h"
#include "model/channels.h"

namespace kestrune::receipt {

namespace fs = std::filesystem;

fs::path folder_named(std::string_view text) {
    const fs::path folder = map_drive_path(text);
    return folder.has_filename() ? folder : folder.parent_path();
}

// Here, not beside the issuer, so that reading the settings (which lists the book's folders)
// does not bring the issuer and the office with it.
fs::path receipt_book_folder(const ReceiptSettings& settings) {
    return settings.output_folder.empty() ? folder_named(channels::kDefaultOutputFolder)
                                          : settings.output_folder;
}

fs::path folder_key(const fs::path& folder) {
    fs::path key = folder.lexically_normal();
    return key.has_filename() || !key.has_parent_path() ? key : key.parent_path();
}

std::vector<fs::path> book_folders(const ReceiptSettings& settings) {
    std::vector<fs::path> folders{folder_key(receipt_book_folder(settings))};
    for (const fs::path& known : settings.known_folders) {
        const fs::path key = folder_key(known);
        std::error_code error;
        if (std::find(folders.begin(), folders.end(), key) == folders.end() &&
            fs::is_directory(key, error)) {
            folders.push_back(key);
        }
    }
    return folders;
}

}  // namespace kestrune::receipt
