/*
 * Loads shared objects on demand and looks up one entry by name.
 */
#include "common/loadable_module.h"

#include <dlfcn.h>

#include <stdexcept>
#include <string>

namespace kestrune {

void* module_entry(const std::filesystem::path& file, const char* symbol) {
    // RTLD_NOW resolves the module's undefined functions here, so one that is missing fails this
    // load, not a later call.
    void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        throw std::runtime_error("cannot load " + file.string() + ": " + ::dlerror());
    }
    void* entry = ::dlsym(handle, symbol);
    if (entry == nullptr) {
        throw std::runtime_error(file.string() + " has no entry " + symbol);
    }
    return entry;
}

}  // namespace kestrune
