// receipt-window: starts the receipt window by itself, without a host. It loads the module
// ../lib/libGUI.so (relative to this program) and calls GUI with no channel maps, the standalone
// mode: each output request is printed on standard output.
#include <dlfcn.h>

#include <exception>
#include <filesystem>
#include <iostream>

#include "model/channels.h"

int main() {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    if (error) {
        std::cerr << "receipt-window: cannot find its own file: " << error.message() << std::endl;
        return 1;
    }
    const fs::path module = program.parent_path().parent_path() / "lib" / "libGUI.so";
    void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        std::cerr << "receipt-window: cannot load " << module << ": " << dlerror() << std::endl;
        return 1;
    }
    auto entry = reinterpret_cast<kestrune::channels::GuiEntry>(
        dlsym(handle, kestrune::channels::gui_entry_name));
    if (entry == nullptr) {
        std::cerr << "receipt-window: " << module << " has no entry function GUI" << std::endl;
        return 1;
    }
    try {
        entry(nullptr, nullptr);
    } catch (const std::exception& failure) {
        std::cerr << "receipt-window: " << failure.what() << std::endl;
        return 1;
    }
    return 0;  // the module stays loaded: Qt's exit handlers still refer to it
}
