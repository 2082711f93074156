#include "test_support.h"

namespace leafpress::testing {
namespace fs = std::filesystem;

fs::path copy_fixture(const std::string& name, const fs::path& folder, const std::string& as) {
    const fs::path copy = folder / as;
    fs::copy_file(fs::path(KESTRUNE_TEST_DATA) / name, copy, fs::copy_options::overwrite_existing);
    return copy;
}

}  // namespace leafpress::testing
