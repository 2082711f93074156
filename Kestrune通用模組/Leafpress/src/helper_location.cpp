#include "helper_location.h"

#include <dlfcn.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

namespace leafpress {

std::filesystem::path find_internal_program(std::string_view name) {
    Dl_info info{};
    if (::dladdr(reinterpret_cast<const void*>(&find_internal_program), &info) == 0 ||
        info.dli_fname == nullptr) {
        throw std::runtime_error("cannot tell where the Leafpress library was loaded from");
    }
    const std::filesystem::path library_folder =
        std::filesystem::weakly_canonical(info.dli_fname).parent_path();
    const std::filesystem::path program =
        (library_folder / LEAFPRESS_LIB_TO_HELPER / name).lexically_normal();
    if (::access(program.c_str(), X_OK) != 0) {
        throw std::runtime_error("the program " + std::string(name) + " is missing (looked for " +
                                 program.string() + ")");
    }
    return program;
}

}  // namespace leafpress
