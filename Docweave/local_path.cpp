/*
 * Resolves a caller's path text through kestrune::map_drive_path, turning its
 * std::invalid_argument into a DocweaveError with the same message.
 */
#include "Docweave/local_path.h"

#include <stdexcept>

#include "Docweave/package/error.h"
#include "common/drive_path.h"

namespace docweave {

std::filesystem::path local_path(std::string_view text) {
    try {
        return kestrune::map_drive_path(text);
    } catch (const std::invalid_argument& refused) {
        throw DocweaveError(refused.what());
    }
}

}  // namespace docweave
