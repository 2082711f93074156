/*
 * Asks the dynamic loader which file holds this code, derives the data folder from that file's
 * folder, and joins picture tails onto whatever folder the caller passes.
 */
#include "model/resources.h"

#include <dlfcn.h>

#include <stdexcept>
#include <string>

#include "kestrune/install_dirs.h"

namespace kestrune::window {

std::filesystem::path module_folder() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&module_folder), &info) == 0 || info.dli_fname == nullptr) {
        throw std::runtime_error("cannot find the file the receipt window was loaded from");
    }
    // The loader may report a relative name, which is resolved here against the current directory.
    return std::filesystem::absolute(info.dli_fname).parent_path();
}

std::filesystem::path picture_root() {
    return (module_folder() / install_dirs::private_lib_to_data).lexically_normal();
}

QString resource_path(const std::filesystem::path& module_folder, std::string_view tail) {
    std::filesystem::path path = module_folder;
    std::string part;
    for (const char c : tail) {
        if (c == '\\' || c == '/') {
            // Skips the empty part before a leading separator, so "\a\b.ico" appends just "a" and
            // "b.ico".
            if (!part.empty()) {
                path /= part;
            }
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty()) {
        path /= part;
    }
    return QString::fromStdString(path.string());
}

}  // namespace kestrune::window
