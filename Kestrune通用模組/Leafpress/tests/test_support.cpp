/*
 * Replaces an environment variable for a scope, checks extracted PDF text against the fixture's
 * wording, and copies fixtures into a test's folder. Nested variable scopes unwind in reverse
 * order, so each restores what it found.
 */
#include "test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace leafpress::testing {
namespace fs = std::filesystem;

ScopedVariable::ScopedVariable(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) {
        // Copied into a string because the setenv below may invalidate the pointer from getenv. An
        // empty old_ means the variable was unset, which differs from set but blank.
        old_ = old;
    }
    ::setenv(name, value.c_str(), 1);
}

ScopedVariable::~ScopedVariable() {
    if (old_) {
        ::setenv(name_, old_->c_str(), 1);
    } else {
        ::unsetenv(name_);
    }
}

void expect_receipt_pdf(const fs::path& pdf) {
    using ::testing::AllOf;
    using ::testing::HasSubstr;
    EXPECT_THAT(pdf_text(pdf), AllOf(HasSubstr("免用統一發票收據"), HasSubstr("買受人：喬木文具行"),
                                     HasSubstr("Receipt 20240101 Total 1250"),
                                     HasSubstr("Leafpress fixture end")));
}

fs::path copy_fixture(const std::string& name, const fs::path& folder, const std::string& as) {
    const fs::path copy = folder / as;
    // Overwriting lets a test place the same fixture twice under one name.
    fs::copy_file(fs::path(KESTRUNE_TEST_DATA) / name, copy, fs::copy_options::overwrite_existing);
    return copy;
}

}  // namespace leafpress::testing
