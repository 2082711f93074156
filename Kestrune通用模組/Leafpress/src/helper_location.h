// Where the office helper program lives.
#pragma once

#include <filesystem>

namespace leafpress {

// The helper "leafpress-office" beside this library: in the bin folder that is a sibling of the
// library's folder, both in the build tree (build/lib, build/bin) and when installed
// (<prefix>/lib[/<arch>], <prefix>/bin). Throws std::runtime_error naming the folders searched
// when it is in none of them.
std::filesystem::path find_office_helper();

}  // namespace leafpress
