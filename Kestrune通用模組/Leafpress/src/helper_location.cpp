#include "helper_location.h"

#include <dlfcn.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

namespace leafpress {

std::filesystem::path find_office_helper() {
    Dl_info info{};
    if (::dladdr(reinterpret_cast<const void*>(&find_office_helper), &info) == 0 ||
        info.dli_fname == nullptr) {
        throw std::runtime_error("cannot tell where the Leafpress library was loaded from");
    }
    const std::filesystem::path library_folder =
        std::filesystem::weakly_canonical(info.dli_fname).parent_path();
    const std::filesystem::path helper =
        (library_folder / LEAFPRESS_LIB_TO_HELPER / "leafpress-office").lexically_normal();
    if (::access(helper.c_str(), X_OK) != 0) {
        throw std::runtime_error("the office helper is missing (looked for " + helper.string() +
                                 ")");
    }
    return helper;
}

}  // namespace leafpress
