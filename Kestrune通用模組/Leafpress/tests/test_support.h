// What the Leafpress tests add to the shared test support: a scratch folder named like the
// receipt folder the converter writes into, environment variables set for a while, and copies of
// the fixtures.
#pragma once

#include <filesystem>
#include <optional>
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

// Sets an environment variable for the life of the object (programs started meanwhile, the
// office helper and the office service among them, inherit it).
class ScopedVariable {
  public:
    ScopedVariable(const char* name, const std::string& value);
    ~ScopedVariable();
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

  private:
    const char* name_;
    std::optional<std::string> old_;
};

// Expects `pdf` to hold the text of the fixture receipt.docx.
void expect_receipt_pdf(const std::filesystem::path& pdf);

// A copy of the fixture `name` from the test data folder, placed in `folder` as `as`.
std::filesystem::path copy_fixture(const std::string& name, const std::filesystem::path& folder,
                                   const std::string& as);

}  // namespace leafpress::testing
