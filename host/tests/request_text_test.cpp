/*
 * Runs clean_text over a table of inputs and expected results, one named test for each row.
 */
#include "host/request_text.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace kestrune::receipt {
namespace {

struct CleanCase {
    const char* name;
    std::string text;
    std::string clean;
};

// Makes failure output show the case name; without it googletest would print the struct's raw
// bytes.
void PrintTo(const CleanCase& c, std::ostream* out) {
    *out << c.name;
}

class CleanText : public ::testing::TestWithParam<CleanCase> {};

TEST_P(CleanText, KeepsOnlyWhatATextOfOursCarries) {
    EXPECT_EQ(clean_text(GetParam().text), GetParam().clean);
}

// Case names become part of test names, so they must be unique and hold only letters, digits and
// underscores. Literals are split after hex escapes because \x01b would be read as a single
// escape. In the invalid UTF-8 case, 0xff and the unfinished 0xc3 each become one U+FFFD.
INSTANTIATE_TEST_SUITE_P(
    Texts, CleanText,
    ::testing::Values(
        CleanCase{"plain", "王小明 Ltd.", "王小明 Ltd."},
        // Each use decides what a line break is: the document a blank, a file name nothing.
        CleanCase{"line_breaks_and_tabs_kept", "甲\t乙\r\n丙", "甲\t乙\r\n丙"},
        CleanCase{"c0_del_and_c1_dropped",
                  std::string("a\x01"
                              "b\x1b"
                              "c\x7f"
                              "d\u0085e\u009f"),
                  "abcde"},
        CleanCase{"nul_dropped", std::string("a\0b", 3), "ab"},
        CleanCase{"what_xml_cannot_carry_dropped", "a\uFFFEb\uFFFFc\v\fd", "abcd"},
        CleanCase{"invalid_utf8_replaced", "a\xff\xc3", "a\uFFFD\uFFFD"},
        CleanCase{"bidi_and_markers_left_to_their_uses", "\u202E$$$page$$$", "\u202E$$$page$$$"},
        CleanCase{"empty", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kestrune::receipt
