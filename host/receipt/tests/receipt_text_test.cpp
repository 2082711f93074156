/*
 * Checks in two tables how text from outside is made fit for a receipt. The first covers
 * clean_text alone, which drops or replaces characters but keeps line breaks, tabs and marker
 * texts. The second passes the cleaned text on to document_text, which turns breaks and tabs into
 * blanks, breaks up marker texts and cuts to a limit.
 */
#include "host/receipt/receipt_text.h"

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

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of its
// raw contents, which include control characters.
void PrintTo(const CleanCase& c, std::ostream* out) {
    *out << c.name;
}

class CleanText : public ::testing::TestWithParam<CleanCase> {};

TEST_P(CleanText, KeepsOnlyWhatATextOfOursCarries) {
    EXPECT_EQ(encode_utf8(clean_text(GetParam().text)), GetParam().clean);
}

// The literals are split after each \x escape because the escape would otherwise take a following
// hex digit such as "b" into its value. The NUL case passes its length, or the string would end at
// the NUL. In "a\xff\xc3" each of the two invalid bytes becomes its own U+FFFD.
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

// The limit and the expected result count characters, not bytes, and the ellipsis counts as one of
// them.
struct TextCase {
    const char* name;
    std::string text;
    std::size_t limit;
    std::string expected;
};

void PrintTo(const TextCase& c, std::ostream* out) {
    *out << c.name;
}

class DocumentText : public ::testing::TestWithParam<TextCase> {};

// A text from outside, cleaned where it is read (clean_text), as the document shows it.
TEST_P(DocumentText, IsSafeInTheDocumentOnceCleaned) {
    EXPECT_EQ(document_text(clean_text(GetParam().text), GetParam().limit), GetParam().expected);
}

// "\r\n" becomes two blanks, one for each character. Markers are broken by a zero-width space
// after their first character, so a search for the marker no longer matches. With limit 4, five
// characters are cut to three and the ellipsis; "abcdé王" has six characters in nine bytes, so
// limit 5 keeps "abcd" and the ellipsis.
INSTANTIATE_TEST_SUITE_P(
    Texts, DocumentText,
    ::testing::Values(TextCase{"plain", "王小明", 10, "王小明"},
                      TextCase{"line_breaks_and_tabs_become_blanks", "甲\t乙\r\n丙", 10,
                               "甲 乙  丙"},
                      TextCase{"other_controls_dropped",
                               std::string("a\x01"
                                           "b\x1b"
                                           "c\x7f"
                                           "d\u0085e"),
                               10, "abcde"},
                      TextCase{"nul_dropped", std::string("a\0b", 3), 10, "ab"},
                      TextCase{"what_xml_cannot_carry_dropped", "a\uFFFEb\uFFFFc\v\fd", 10, "abcd"},
                      TextCase{"invalid_utf8_replaced", "a\xff\xc3", 10, "a\uFFFD\uFFFD"},
                      TextCase{"page_marker_defused", "x$$$page$$$y", 20, "x$\u200B$$page$$$y"},
                      TextCase{"remark_marker_defused", "__remark__", 20, "_\u200B_remark__"},
                      TextCase{"exactly_the_limit", "一二三四", 4, "一二三四"},
                      TextCase{"cut_with_ellipsis", "一二三四五", 4, "一二三…"},
                      TextCase{"cut_counts_characters_not_bytes", "abcdé王", 5, "abcd…"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kestrune::receipt
