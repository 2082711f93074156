// The one UTF-8 decoder: what is well-formed, what each offending byte becomes, and the way back.
#include "common/utf8.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "common/utf8_check.h"

namespace kestrune {
namespace {

struct Utf8Case {
    const char* name;
    std::string bytes;
    std::u32string lenient;  // decode_utf8: one U+FFFD per offending byte
    bool well_formed;        // decode_utf8_strict gives `lenient`; is_valid_utf8 agrees
};

void PrintTo(const Utf8Case& c, std::ostream* out) {
    *out << c.name;
}

class Utf8Test : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Test, DecodesWhatIsUtf8AndReplacesEachOffendingByte) {
    const Utf8Case& c = GetParam();
    EXPECT_EQ(decode_utf8(c.bytes), c.lenient);
    EXPECT_EQ(is_valid_utf8(c.bytes), c.well_formed);
    const auto strict = decode_utf8_strict(c.bytes);
    ASSERT_EQ(strict.has_value(), c.well_formed);
    if (strict) {
        EXPECT_EQ(*strict, c.lenient);
        EXPECT_EQ(encode_utf8(*strict), c.bytes);
    }
}

constexpr char32_t R = kReplacementCharacter;

INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8Test,
    ::testing::Values(
        Utf8Case{"empty", "", U"", true},
        Utf8Case{"nul_and_ascii", std::string("a\0~", 3), std::u32string(U"a\0~", 3), true},
        Utf8Case{"two_three_four_bytes", "\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80", U"é中😀", true},
        Utf8Case{"edges", "\xC2\x80\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBF\xF4\x8F\xBF\xBF",
                 U"\u0080\uD7FF\uE000\uFFFF\U0010FFFF", true},
        Utf8Case{"overlong_two", "\xC0\x80", {R, R}, false},
        Utf8Case{"overlong_three", "\xE0\x80\x80", {R, R, R}, false},
        Utf8Case{"surrogate", "\xED\xA0\x80", {R, R, R}, false},
        Utf8Case{"above_u10ffff", "\xF4\x90\x80\x80", {R, R, R, R}, false},
        Utf8Case{"lead_f5", "\xF5\x80", {R, R}, false},
        Utf8Case{"stray_continuation", "a\x80z", {U'a', R, U'z'}, false},
        Utf8Case{"cut_off_at_the_end", "a\xE4\xB8", {U'a', R, R}, false},
        Utf8Case{"cut_off_before_ascii", "\xF0\x9F\x98z", {R, R, R, U'z'}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The check takes a short cut for most three-byte forms: it must agree with the decoder for
// every lead of that length, every second byte and a spread of third bytes, whether the form
// stands alone (cut off when short), after a block of ASCII, or in front of more text.
TEST(Utf8, CheckAgreesWithTheDecoderOnEveryThreeByteLead) {
    const unsigned char thirds[] = {0x00, 0x41, 0x7F, 0x80, 0x9F, 0xA0, 0xBF, 0xC0, 0xE4, 0xFF};
    for (int lead = 0xE0; lead <= 0xEF; ++lead) {
        for (int second = 0; second <= 0xFF; ++second) {
            for (const auto third : thirds) {
                const std::string form{static_cast<char>(lead), static_cast<char>(second),
                                       static_cast<char>(third)};
                for (const auto& text : {form, form.substr(0, 2), "abcdefgh" + form + "z"}) {
                    ASSERT_EQ(is_valid_utf8(text), decode_utf8_strict(text).has_value())
                        << std::hex << lead << " " << second << " " << int{third} << " in "
                        << text.size() << " bytes";
                }
            }
        }
    }
}

// The check skips ASCII a word at a time and runs of common three-byte forms in a loop: pieces
// of every kind, good and bad, joined at random (fixed seed) so that each lands at every offset
// within a word and next to every other, must get the decoder's answer.
TEST(Utf8, CheckAgreesWithTheDecoderOnMixedTexts) {
    const std::vector<std::string> pieces = {
        "a", "<w:t>", "0123456789abcdef", " ", "\xE4\xB8\xAD", "\xE6\x96\x87\xE5\xAD\x97",
        "\xC3\xA9", "\xF0\x9F\x98\x80", "\xEF\xBC\x8C", "\xE0\xA4\x85", "\xED\x9F\xBF",
        // offending: a surrogate, overlong forms, a lone continuation, cut-off forms, bytes
        // that never occur
        "\xED\xA0\x80", "\xE0\x80\xAF", "\xC0\xAF", "\x80", "\xE4\xB8", "\xE4", "\xF0\x9F\x98",
        "\xFF", "\xF5\x80\x80\x80"};
    std::mt19937 random(20261217);
    for (int round = 0; round < 4000; ++round) {
        std::string text;
        const auto count = random() % 12;
        for (unsigned i = 0; i < count; ++i) {
            text += pieces[random() % pieces.size()];
        }
        ASSERT_EQ(is_valid_utf8(text), decode_utf8_strict(text).has_value())
            << ::testing::PrintToString(text);
    }
}

TEST(Utf8, StepsGiveEachCodePointAndWhereTheNextStarts) {
    const std::string text = "a中\xFF";
    const Utf8Step first = decode_utf8_at(text, 0);
    EXPECT_EQ(first.code, U'a');
    EXPECT_EQ(first.next, 1u);
    const Utf8Step second = decode_utf8_at(text, 1);
    EXPECT_EQ(second.code, U'中');
    EXPECT_EQ(second.next, 4u);
    const Utf8Step bad = decode_utf8_at(text, 4);
    EXPECT_FALSE(bad.code.has_value());
    EXPECT_EQ(bad.next, 5u);
}

}  // namespace
}  // namespace kestrune
