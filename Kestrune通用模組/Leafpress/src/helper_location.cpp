/*
 * Derives the path of an internal program or module from the file this code was loaded from,
 * choosing the relative step by whether that file sits in the private library folder, and checks
 * access before returning it.
 */
#include "helper_location.h"

#include <dlfcn.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

namespace leafpress {
namespace {

// Whether `folder` ends with the private libraries' folder below the prefix.
bool in_library_folder(const std::filesystem::path& folder) {
    const std::filesystem::path tail = LEAFPRESS_LIB_SUBDIR;
    // Compares from the last component backwards: a tail of a/b matches /p/a/b but not /p/x/b, and
    // a folder shorter than the tail does not match.
    auto at = folder.end();
    for (auto part = tail.end(); part != tail.begin();) {
        --part;
        if (at == folder.begin() || *--at != *part) {
            return false;
        }
    }
    return true;
}

// `name` in the internal programs' folder, when it grants `access_mode` (access(2)).
std::filesystem::path find_internal(std::string_view name, int access_mode, const char* what) {
    Dl_info info{};
    // The address of a function in this code makes dladdr name the library or program that
    // contains it.
    if (::dladdr(reinterpret_cast<const void*>(&find_internal_program), &info) == 0 ||
        info.dli_fname == nullptr) {
        throw std::runtime_error("cannot tell where the Leafpress library was loaded from");
    }
    // Symbolic links are resolved first, so the folder test sees the real location.
    const std::filesystem::path folder =
        std::filesystem::weakly_canonical(info.dli_fname).parent_path();
    const std::filesystem::path file =
        (folder / (in_library_folder(folder) ? LEAFPRESS_LIB_TO_HELPER : LEAFPRESS_BIN_TO_HELPER) /
         name)
            .lexically_normal();
    if (::access(file.c_str(), access_mode) != 0) {
        throw std::runtime_error(std::string("the ") + what + " " + std::string(name) +
                                 " is missing (looked for " + file.string() + ")");
    }
    return file;
}

}  // namespace

std::filesystem::path find_internal_program(std::string_view name) {
    return find_internal(name, X_OK, "program");
}

std::filesystem::path find_internal_module(std::string_view name) {
    return find_internal(name, R_OK, "module");
}

}  // namespace leafpress
