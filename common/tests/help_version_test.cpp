// The --help/--version answers every program gives.
#include "common/help_version.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace kestrune {
namespace {

// An empty status means the argument was not one of these and the program should carry on, whereas
// 0 means it was answered and the program can end. "--verbose" shares its beginning with
// "--version", and "help" lacks the dashes, so a loose match would show here.
TEST(HelpVersion, AnswersHelpAndVersionOnStandardOutputAndNothingElse) {
    const struct {
        const char* argument;
        std::optional<int> status;
        std::string printed;
    } cases[] = {
        {"--help", 0, "usage: tool\n"},
        {"-h", 0, "usage: tool\n"},
        {"--version", 0, "tool " + std::string(project_version) + "\n"},
        {"--verbose", std::nullopt, ""},
        {"help", std::nullopt, ""},
        {"", std::nullopt, ""},
    };
    for (const auto& c : cases) {
        ::testing::internal::CaptureStdout();
        const std::optional<int> status =
            answer_help_or_version(c.argument, "tool", "usage: tool\n");
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.printed) << c.argument;
        EXPECT_EQ(status, c.status) << c.argument;
    }
}

}  // namespace
}  // namespace kestrune
