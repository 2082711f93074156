// What the Leafpress tests add to the shared test support: a scratch folder named like the
// receipt folder the converter writes into, and copies of the fixtures.
#pragma once

#include <filesystem>
#include <string>

#include "common/testing/test_support.h"

namespace leafpress::testing {

using kestrune::testing::output_of;
using kestrune::testing::pdf_text;
using kestrune::testing::read_file;
using kestrune::testing::write_file;

// A scratch folder whose name is Chinese, like the receipt folder "免用統一發票收據".
class ScratchFolder : public kestrune::testing::ScratchFolder {
  public:
    ScratchFolder() : kestrune::testing::ScratchFolder("免用統一發票收據") {}
};

// A copy of the fixture `name` from the test data folder, placed in `folder` as `as`.
std::filesystem::path copy_fixture(const std::string& name, const std::filesystem::path& folder,
                                   const std::string& as);

}  // namespace leafpress::testing
