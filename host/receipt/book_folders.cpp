#include "host/receipt/book_folders.h"

#include <algorithm>
#include <system_error>

#include "host/receipt/receipt_issuer.h"

namespace kestrune::receipt {

namespace fs = std::filesystem;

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
