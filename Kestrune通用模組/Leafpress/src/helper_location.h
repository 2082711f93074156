// Where the library's internal programs and modules live.
#pragma once

#include <filesystem>
#include <string_view>

namespace leafpress {

// The internal program `name` ("leafpress-office", the office helper; "leafpress-service", the
// user's office service) in the internal programs' folder libexec/kestrune, a sibling of this
// library's folder, both in the build tree (build/lib, build/libexec/kestrune) and when installed
// (<prefix>/lib, <prefix>/libexec/kestrune). Throws std::runtime_error naming the path it looked
// for when the program is not there.
std::filesystem::path find_internal_program(std::string_view name);

// The same for a module the library loads when it first needs it ("leafpress-package-check.so",
// word_package.h), which lives beside the programs and need only be readable.
std::filesystem::path find_internal_module(std::string_view name);

}  // namespace leafpress
