/*
 * Opens a shared library by path and resolves one C function in it, turning either failure into an
 * exception that names the module.
 */
#include "host/desktop/window_module.h"

#include <dlfcn.h>

#include <stdexcept>

namespace kestrune::receipt {

channels::GuiEntry load_window_module(const std::filesystem::path& module) {
    void* handle = ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        // Read once into a local, because dlerror clears its message when called and a second call
        // would return null.
        const char* reason = ::dlerror();
        throw std::runtime_error("cannot load the window module " + module.string() + ": " +
                                 (reason != nullptr ? reason : "unknown reason"));
    }
    auto entry = reinterpret_cast<channels::GuiEntry>(::dlsym(handle, channels::kGuiEntryName));
    if (entry == nullptr) {
        throw std::runtime_error("the window module " + module.string() +
                                 " has no entry function " + channels::kGuiEntryName);
    }
    return entry;
}

}  // namespace kestrune::receipt
