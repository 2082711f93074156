// Finding and loading the receipt window module (GUI) at run time. The program never links the
// window: it loads build/lib/libGUI.so (../lib beside the program's bin folder, also when
// installed) and looks up its C entry function.
#pragma once

#include <filesystem>

#include "model/channels.h"

namespace kestrune::receipt {

// The module beside `program_file`: <its folder>/../lib/libGUI.so.
std::filesystem::path window_module_path(const std::filesystem::path& program_file);

// Loads `module` and returns its entry function. The module stays loaded for the life of the
// process (the toolkit's exit handlers still point into it). Throws std::runtime_error naming
// the module and the loader's reason when it cannot be loaded or has no entry function.
channels::GuiEntry load_window_module(const std::filesystem::path& module);

}  // namespace kestrune::receipt
