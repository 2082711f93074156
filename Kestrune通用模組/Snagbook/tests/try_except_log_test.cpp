// try_except_log with a real log file (the test's environment points KESTRUNE_LOG_DIR at a
// folder of the build tree).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string_view>

#include "Snagbook/try_except_log.h"

namespace {

std::string read_log() {
    std::ifstream file(snagbook::log_file_path());
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// True when `line` starts with "[YYYY-MM-DD HH:MM:SS.mmm]".
bool starts_with_time(std::string_view line) {
    const std::string_view shape = "[dddd-dd-dd dd:dd:dd.ddd]";
    if (line.size() < shape.size()) {
        return false;
    }
    for (std::size_t i = 0; i < shape.size(); ++i) {
        const bool digit = line[i] >= '0' && line[i] <= '9';
        if (shape[i] == 'd' ? !digit : line[i] != shape[i]) {
            return false;
        }
    }
    return true;
}

TEST(TryExceptLog, RunsTheCallable) {
    int calls = 0;
    snagbook::try_except_log([&calls] { ++calls; })();
    EXPECT_EQ(calls, 1);
}

TEST(TryExceptLog, FailureIsWrittenWithItsTextAndTimeAndDoesNotEscape) {
    const auto wrapped =
        snagbook::try_except_log([] { throw std::runtime_error("disk on fire 42"); });
    ::testing::internal::CaptureStderr();
    EXPECT_NO_THROW(wrapped());
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("disk on fire 42"), std::string::npos);
    const std::string log = read_log();
    const std::size_t at = log.rfind("[error] disk on fire 42\n");
    ASSERT_NE(at, std::string::npos) << log;
    const std::size_t line_start =
        log.rfind('\n', at) == std::string::npos ? 0 : log.rfind('\n', at) + 1;
    EXPECT_TRUE(starts_with_time(std::string_view(log).substr(line_start))) << log;
}

TEST(TryExceptLog, FailureThatIsNotAStdExceptionIsCaughtToo) {
    ::testing::internal::CaptureStderr();
    EXPECT_NO_THROW(snagbook::try_except_log([] { throw 7; })());
    ::testing::internal::GetCapturedStderr();
    EXPECT_NE(read_log().find("unknown failure"), std::string::npos);
}

TEST(TryExceptLog, UnwritableLogFolderStillReachesTheConsole) {
    const char* before = std::getenv("KESTRUNE_LOG_DIR");
    const std::string saved = before ? before : "";
    setenv("KESTRUNE_LOG_DIR", "/proc/no-such-folder", 1);
    ::testing::internal::CaptureStderr();
    EXPECT_NO_THROW(snagbook::try_except_log([] { throw std::runtime_error("still seen"); })());
    const std::string console = ::testing::internal::GetCapturedStderr();
    setenv("KESTRUNE_LOG_DIR", saved.c_str(), 1);
    EXPECT_NE(console.find("still seen"), std::string::npos);
    EXPECT_NE(console.find("cannot write the log file"), std::string::npos);
}

// The one log: each message is the same line on the console and, with its time and level, in
// the file; a reported failure names where it happened.
TEST(Log, WritesTheLineOnTheConsoleAndWithItsLevelInTheFile) {
    const struct {
        std::function<void()> write;
        std::string line;
        std::string level;
    } cases[] = {
        {[] { snagbook::log(snagbook::Level::info, "note 7"); }, "note 7", "info"},
        {[] { snagbook::log(snagbook::Level::warning, "kestrune-receipt: stamp 8"); },
         "kestrune-receipt: stamp 8", "warning"},
        {[] { snagbook::report_failure("Exception in timer callback", "bad 9"); },
         "Exception in timer callback: bad 9", "error"},
        {[] { snagbook::report_failure({}, "icon 10"); }, "icon 10", "error"},
    };
    for (const auto& c : cases) {
        ::testing::internal::CaptureStderr();
        c.write();
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.line + "\n");
        EXPECT_NE(read_log().rfind("[" + c.level + "] " + c.line + "\n"), std::string::npos)
            << read_log();
    }
}

TEST(TryExceptLog, LogFileFollowsTheDataFolderWithoutOverride) {
    const char* before = std::getenv("KESTRUNE_LOG_DIR");
    const std::string saved = before ? before : "";
    unsetenv("KESTRUNE_LOG_DIR");
    setenv("XDG_DATA_HOME", "/data/home", 1);
    EXPECT_EQ(snagbook::log_file_path(), "/data/home/kestrune/log/kestrune.log");
    unsetenv("XDG_DATA_HOME");
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    setenv("HOME", "/home/clerk", 1);
    EXPECT_EQ(snagbook::log_file_path(), "/home/clerk/.local/share/kestrune/log/kestrune.log");
    setenv("HOME", home.c_str(), 1);
    setenv("KESTRUNE_LOG_DIR", saved.c_str(), 1);
}

TEST(TryExceptLog, EmptyCallableIsRefused) {
    EXPECT_THROW(snagbook::try_except_log({}), std::invalid_argument);
}

}  // namespace
