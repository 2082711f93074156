#include "word_package.h"

#include <dlfcn.h>

#include <stdexcept>
#include <string>

#include "helper_location.h"

namespace leafpress {
namespace {

constexpr const char* kModuleName = "leafpress-package-check.so";
constexpr const char* kEntryName = "leafpress_check_word_package";

using CheckEntry = decltype(&leafpress_check_word_package);

// Loads the module for the life of the process and finds its entry.
CheckEntry load_check() {
    const std::filesystem::path module = find_internal_module(kModuleName);
    void* handle = ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        throw std::runtime_error("cannot load the package check " + module.string() + ": " +
                                 ::dlerror());
    }
    void* entry = ::dlsym(handle, kEntryName);
    if (entry == nullptr) {
        throw std::runtime_error("the package check " + module.string() + " has no " + kEntryName);
    }
    return reinterpret_cast<CheckEntry>(entry);
}

}  // namespace

void check_word_package(const std::filesystem::path& path) {
    // A load that fails throws here and is tried again by the next call.
    static const CheckEntry check = load_check();
    check(path.c_str());
}

}  // namespace leafpress
