// Where the library's internal programs and modules live.
#pragma once

#include <filesystem>
#include <string_view>

namespace leafpress {

// The internal program `name` ("leafpress-office", the office helper; "leafpress-service", the
// user's office service) in the internal programs' folder libexec/kestrune, found from the file
// this code was loaded from: the library in its private folder (<prefix>/lib/<triplet>/kestrune),
// or a program in <prefix>/bin that links these parts itself (the tests). The build tree has the
// same layout. Throws std::runtime_error naming the path it looked for when the program is not
// there.
std::filesystem::path find_internal_program(std::string_view name);

// The same for a module the library loads when it first needs it ("leafpress-package-check.so",
// word_package.h), which lives beside the programs and need only be readable.
std::filesystem::path find_internal_module(std::string_view name);

}  // namespace leafpress
