// The provider version check done on construction.
#include "Sealwright/version_check.h"
#include "Sealwright/sealwright.h"

#include "expect_error.h"

#include <gtest/gtest.h>

#include <openssl/crypto.h>

#include <ostream>
#include <sstream>
#include <utility>

namespace sealwright {
namespace {

using testing_support::expect_error;

struct ComparisonCase {
    const char* a;
    const char* b;
    bool a_is_later;
};

void PrintTo(const ComparisonCase& c, std::ostream* os) {
    *os << c.a << " vs " << c.b;
}

class VersionComparison : public testing::TestWithParam<ComparisonCase> {};

TEST_P(VersionComparison, IsLaterExactlyWhenTheFirstDifferingPartIsGreater) {
    EXPECT_EQ(version_comparison(GetParam().a, GetParam().b), GetParam().a_is_later);
}

INSTANTIATE_TEST_SUITE_P(
    Versions, VersionComparison,
    testing::Values(
        ComparisonCase{"42.0.3", "42.0.3", false}, ComparisonCase{"41.9.9", "42.0.3", false},
        ComparisonCase{"42.0.4", "42.0.3", true}, ComparisonCase{"43.0.0", "42.0.3", true},
        ComparisonCase{"3.0.13", "42.0.3", false},
        ComparisonCase{"42.0.10", "42.0.9", true},  // numbers, not letters
        ComparisonCase{"042.00.3", "42.0.3", false},
        ComparisonCase{"4_2.0.4", "42.0.3", true},  // whole-number reading
        ComparisonCase{" 43 .0.0", "42.0.3", true},
        ComparisonCase{"\uff14\uff13.0.0", "42.0.3", true}, ComparisonCase{"7", "6", true},
        ComparisonCase{"-1.0", "0.0", false},
        ComparisonCase{"100000000000000000000000.0", "99999999999999999999999.9", true}));

TEST(VersionComparison, DifferentPartCountsFailWithBothTexts) {
    expect_error<std::invalid_argument>(
        [] { version_comparison("42.0", "42.0.3"); },
        "兩個版本的格式長度不一致。version_A == 42.0 version_B == 42.0.3");
    expect_error<std::invalid_argument>([] { version_comparison("3.0.13.1", "42.0.3"); },
                                        "version_A == 3.0.13.1 version_B == 42.0.3");
}

TEST(VersionComparison, PartsThatAreNotWholeNumbersFail) {
    // Each pair has equal part counts, so only the bad part can fail.
    const std::pair<const char*, const char*> pairs[] = {
        {"3.0.x", "0.0.0"}, {"3..0", "0.0.0"}, {"3.0.0-alpha1", "0.0.0"},
        {"3.0.", "0.0.0"},  {"1.5e3", "0.0"},  {"42.0.3", "42.0.three"}};
    for (const auto& [a, b] : pairs) {
        SCOPED_TRACE(std::string(a) + " vs " + b);
        expect_error<std::invalid_argument>([&] { version_comparison(a, b); },
                                            "is not a whole number");
    }
}

struct WarningCase {
    const char* provider_version;
    bool warns;
};

void PrintTo(const WarningCase& c, std::ostream* os) {
    *os << c.provider_version;
}

class ProviderWarning : public testing::TestWithParam<WarningCase> {};

TEST_P(ProviderWarning, PrintsOneLineOnlyForVersionsLaterThanTheMaximum) {
    std::ostringstream out;
    Sealwright::check_provider_version(GetParam().provider_version, out);
    const std::string expected =
        GetParam().warns ? std::string(
                               "請注意cryptography的版本最多支援至42.0.3，超過的話會無法正常"
                               "執行，目前cryptography的版本是 -->  ") +
                               GetParam().provider_version + "\n"
                         : "";
    EXPECT_EQ(out.str(), expected);
}

INSTANTIATE_TEST_SUITE_P(Versions, ProviderWarning,
                         testing::Values(WarningCase{"42.0.3", false}, WarningCase{"41.9.9", false},
                                         WarningCase{"42.0.4", true}, WarningCase{"43.0.0", true},
                                         WarningCase{"3.0.13", false}));

TEST(ProviderWarning, TwoPartVersionFailsConstructionCheck) {
    std::ostringstream out;
    expect_error<std::invalid_argument>(
        [&] { Sealwright::check_provider_version("42.0", out); },
        "兩個版本的格式長度不一致。version_A == 42.0 version_B == 42.0.3");
    EXPECT_EQ(out.str(), "");
}

// OpenSSL 3 numbers itself major.minor.patch, below 42.0.3: construction is silent.
TEST(ProviderWarning, RealProviderVersionConstructsSilently) {
    const std::string version = OpenSSL_version(OPENSSL_VERSION_STRING);
    EXPECT_FALSE(version_comparison(version, Sealwright::kMaximumProviderVersion)) << version;
    testing::internal::CaptureStdout();
    const Sealwright sealwright;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

}  // namespace
}  // namespace sealwright
