// Where the program's parts are, relative to the program file, the same in the build tree and
// when installed:
//
//   <prefix>/bin/kestrune-receipt
//   <prefix>/lib/<triplet>/kestrune/libGUI.so   the window module, beside our private libraries
//   <prefix>/libexec/kestrune/kestrune-receipt-parts.so
//                                               the program's parts the window does not need to
//                                               appear (host/desktop/window_parts.h)
//   <prefix>/share/kestrune-receipt/            the receipt template, the sample stamps and the
//                                               window's 格式範本 pictures
//
// The relative paths come from the build's install folders (kestrune/install_dirs.h).
//
// The one place that knows how the running program finds its own file (/proc/self/exe on
// Linux; GetModuleFileName on Windows when ported).
#pragma once

#include <filesystem>

namespace kestrune::receipt {

// The running program's file. Throws std::filesystem::filesystem_error when it cannot be told.
std::filesystem::path program_file();

// <program folder>/../lib/<triplet>/kestrune/libGUI.so
std::filesystem::path window_module_path(const std::filesystem::path& program_file);

// <program folder>/../libexec/kestrune/kestrune-receipt-parts.so
std::filesystem::path parts_module_path(const std::filesystem::path& program_file);

// <program folder>/../share/kestrune-receipt
std::filesystem::path resource_folder(const std::filesystem::path& program_file);

}  // namespace kestrune::receipt
