// receipt-window: starts the receipt window by itself, without a host. It loads the module
// ../lib/<triplet>/kestrune/libGUI.so (relative to this program) and calls GUI with no channel
// maps, the standalone mode: each output request is printed on standard output.
#include <dlfcn.h>

#include <exception>
#include <filesystem>
#include <iostream>
#include <string_view>

#include "common/help_version.h"
#include "kestrune/install_dirs.h"
#include "model/gui_entry.h"

namespace {

constexpr const char* kUsage =
    "usage: receipt-window            open the receipt window alone; each output request is\n"
    "                                 printed on standard output instead of issued\n"
    "       receipt-window --help     show this text\n"
    "       receipt-window --version  show the version\n";

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1) {
        const std::string_view argument = argv[1];
        if (argc == 2) {
            if (const auto answered =
                    kestrune::answer_help_or_version(argument, "receipt-window", kUsage)) {
                return *answered;
            }
        }
        std::cerr << "receipt-window: unexpected argument \"" << argument << "\"\n" << kUsage;
        return 2;
    }
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    if (error) {
        std::cerr << "receipt-window: cannot find its own file: " << error.message() << std::endl;
        return 1;
    }
    const fs::path module =
        (program.parent_path() / kestrune::install_dirs::bin_to_private_lib / "libGUI.so")
            .lexically_normal();
    void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        std::cerr << "receipt-window: cannot load " << module << ": " << dlerror() << std::endl;
        return 1;
    }
    auto entry = reinterpret_cast<kestrune::channels::GuiEntry>(
        dlsym(handle, kestrune::channels::kGuiEntryName));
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
