#include "word_package.h"

#include "common/loadable_module.h"
#include "helper_location.h"

namespace leafpress {

void check_word_package(const std::filesystem::path& path) {
    // A load that fails throws here and is tried again by the next call.
    static const auto check =
        reinterpret_cast<decltype(&leafpress_check_word_package)>(kestrune::module_entry(
            find_internal_module("leafpress-package-check.so"), "leafpress_check_word_package"));
    check(path.c_str());
}

}  // namespace leafpress
