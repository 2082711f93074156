// Where the office helper program lives.
#pragma once

#include <filesystem>

namespace leafpress {

// The helper "leafpress-office" in the internal programs' folder libexec/kestrune, a sibling of
// this library's folder, both in the build tree (build/lib, build/libexec/kestrune) and when
// installed (<prefix>/lib, <prefix>/libexec/kestrune). Throws std::runtime_error naming the path
// it looked for when the helper is not there.
std::filesystem::path find_office_helper();

}  // namespace leafpress
