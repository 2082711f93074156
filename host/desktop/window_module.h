// Loading the receipt window module (GUI) at run time. The program never links the window: it
// loads the module (platform/install_layout.h says where it is) and looks up its C entry function.
#pragma once

#include <filesystem>

#include "model/gui_entry.h"

namespace kestrune::receipt {

// Loads `module` and returns its entry function. The module stays loaded for the life of the
// process (the toolkit's exit handlers still point into it). Throws std::runtime_error naming
// the module and the loader's reason when it cannot be loaded or has no entry function.
channels::GuiEntry load_window_module(const std::filesystem::path& module);

}  // namespace kestrune::receipt
