#include "helper_location.h"

#include <dlfcn.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace leafpress {

std::filesystem::path find_office_helper() {
    Dl_info info{};
    if (::dladdr(reinterpret_cast<const void*>(&find_office_helper), &info) == 0 ||
        info.dli_fname == nullptr) {
        throw std::runtime_error("cannot tell where the Leafpress library was loaded from");
    }
    const std::filesystem::path library_folder =
        std::filesystem::weakly_canonical(info.dli_fname).parent_path();
    // LEAFPRESS_LIB_TO_BIN is the installed layout's way from the library folder to bin.
    const std::vector<std::filesystem::path> folders = {
        library_folder / ".." / "bin",
        library_folder / LEAFPRESS_LIB_TO_BIN,
    };
    std::string searched;
    for (const std::filesystem::path& folder : folders) {
        const std::filesystem::path helper = (folder / "leafpress-office").lexically_normal();
        if (::access(helper.c_str(), X_OK) == 0) {
            return helper;
        }
        searched += (searched.empty() ? "" : ", ") + helper.string();
    }
    throw std::runtime_error("the office helper is missing (looked for " + searched + ")");
}

}  // namespace leafpress
