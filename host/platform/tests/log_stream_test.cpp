// LogStream: each line written becomes one message, whatever the writes and flushes.
#include "host/platform/log_stream.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrune::receipt {
namespace {

using ::testing::ElementsAre;

TEST(LogStream, HandsOverEachLineOnceWhenItEnds) {
    std::vector<std::string> lines;
    {
        LogStream log([&lines](const std::string& line) { lines.push_back(line); });
        log << "[完成！] "
            << "/a/b.pdf" << std::endl;
        EXPECT_THAT(lines, ElementsAre("[完成！] /a/b.pdf"));
        log << "two " << std::flush;  // a flush hands over nothing early
        log << "parts\n\nlast";
        log.write("\n", 1);
        log << "unfinished";
        EXPECT_THAT(lines, ElementsAre("[完成！] /a/b.pdf", "two parts", "", "last"));
    }
    EXPECT_THAT(lines, ElementsAre("[完成！] /a/b.pdf", "two parts", "", "last", "unfinished"));
}

}  // namespace
}  // namespace kestrune::receipt
