// Where the window finds its pictures: the folder "格式範本" in the receipt program's data folder
// (<prefix>/share/kestrune-receipt), found from the module file's folder (<prefix>/lib) the same
// way in the build tree and when installed.
#pragma once

#include <QString>
#include <filesystem>
#include <string_view>

namespace kestrune::window {

// The folder holding the file this code was loaded from (the GUI module, or the program that
// contains it), found with dladdr. Throws std::runtime_error when the system cannot tell.
std::filesystem::path module_folder();

// The data folder holding "格式範本": `module_folder()` joined with the installed layout's way
// from the libraries to the data (kestrune/install_dirs.h). Throws as `module_folder` does.
std::filesystem::path picture_root();

// `module_folder` joined with a Windows-style tail such as "\格式範本\logo.ico"; the tail's
// backslashes become the platform's separator.
QString resource_path(const std::filesystem::path& module_folder, std::string_view tail);

}  // namespace kestrune::window
