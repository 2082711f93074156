// Base64 in both alphabets and the UTF-8 check: the encodings every token relies on.
#include "Sealwright/base64.h"
#include "common/utf8_check.h"

#include "expect_error.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace sealwright {
namespace {

using testing_support::expect_error;

// RFC 4648 section 10, which holds for both alphabets.
struct Rfc4648Case {
    std::string bytes;
    std::string text;
};

void PrintTo(const Rfc4648Case& c, std::ostream* os) {
    *os << '"' << c.text << '"';
}

class Rfc4648Vectors : public testing::TestWithParam<Rfc4648Case> {};

TEST_P(Rfc4648Vectors, EncodeAndDecodeInBothAlphabets) {
    const auto& c = GetParam();
    for (const auto alphabet : {Base64Alphabet::standard, Base64Alphabet::url_safe}) {
        EXPECT_EQ(encode_base64(c.bytes, alphabet), c.text);
        EXPECT_EQ(decode_base64(c.text, alphabet, "the vector"), c.bytes);
    }
}

INSTANTIATE_TEST_SUITE_P(Base64, Rfc4648Vectors,
                         testing::Values(Rfc4648Case{"", ""}, Rfc4648Case{"f", "Zg=="},
                                         Rfc4648Case{"fo", "Zm8="}, Rfc4648Case{"foo", "Zm9v"},
                                         Rfc4648Case{"foob", "Zm9vYg=="},
                                         Rfc4648Case{"fooba", "Zm9vYmE="},
                                         Rfc4648Case{"foobar", "Zm9vYmFy"}));

TEST(Base64, AlphabetsDifferOnlyInTheirLastTwoLetters) {
    const std::string bytes = "\xfb\xef\xff\xfb\xf0";
    EXPECT_EQ(encode_base64(bytes, Base64Alphabet::standard), "++//+/A=");
    EXPECT_EQ(encode_base64(bytes, Base64Alphabet::url_safe), "--__-_A=");
}

TEST(Base64, EveryByteValueAndEveryTailLengthRoundTrips) {
    std::string bytes;
    for (int i = 0; i < 256; ++i) {
        bytes.push_back(static_cast<char>(i));
    }
    for (const auto alphabet : {Base64Alphabet::standard, Base64Alphabet::url_safe}) {
        for (size_t length = 0; length <= bytes.size(); ++length) {
            const std::string part = bytes.substr(bytes.size() - length);
            const std::string text = encode_base64(part, alphabet);
            ASSERT_EQ(text.size(), (length + 2) / 3 * 4);
            ASSERT_EQ(decode_base64(text, alphabet, "the vector"), part) << "length " << length;
        }
    }
}

struct BadBase64Case {
    const char* name;
    std::string text;
    Base64Alphabet alphabet;
    const char* fragment;
};

void PrintTo(const BadBase64Case& c, std::ostream* os) {
    *os << c.name;
}

class BadBase64 : public testing::TestWithParam<BadBase64Case> {};

// Characters outside the alphabet are refused, never skipped: a token has one spelling only.
TEST_P(BadBase64, IsRefusedWithTheReason) {
    const auto& c = GetParam();
    expect_error<std::invalid_argument>(
        [&] { decode_base64(c.text, c.alphabet, "the test token"); },
        std::string("bad Base64 in the test token: ") + c.fragment);
}

constexpr auto kStd = Base64Alphabet::standard;
constexpr auto kUrl = Base64Alphabet::url_safe;

INSTANTIATE_TEST_SUITE_P(
    Base64, BadBase64,
    testing::Values(
        BadBase64Case{"padding_missing", "Zg", kStd, "length 2 is not a multiple of 4"},
        BadBase64Case{"padding_short", "Zg=", kUrl, "length 3 is not a multiple of 4"},
        BadBase64Case{"padding_too_long", "Z===", kStd, "\"=\" padding at position 1"},
        BadBase64Case{"padding_only", "====", kUrl, "\"=\" padding at position 0"},
        BadBase64Case{"padding_inside", "Zg==Zm9v", kStd, "\"=\" padding at position 2"},
        BadBase64Case{"padding_then_letter", "Zm=v", kUrl, "\"=\" padding at position 2"},
        BadBase64Case{"one_pad_nonzero_bits", "Zm9=", kStd,
                      "the bits before the \"=\" padding are not zero"},
        BadBase64Case{"two_pads_nonzero_bits", "Zh==", kUrl,
                      "the bits before the \"=\" padding are not zero"},
        BadBase64Case{"trailing_newline", "Zm9v\n", kStd, "length 5 is not a multiple of 4"},
        BadBase64Case{"newline_inside", "Zm9\nYmFy", kUrl,
                      "character at position 3 is not in the URL-safe"},
        BadBase64Case{"blank_inside", "Zm9v Ym8", kStd,
                      "character at position 4 is not in the standard"},
        BadBase64Case{"url_safe_letters_in_standard", "--__", kStd,
                      "character at position 0 is not in the standard"},
        BadBase64Case{"standard_letters_in_url_safe", "AA+/", kUrl,
                      "character at position 2 is not in the URL-safe"},
        BadBase64Case{"non_ascii",
                      "\xc3\xa9"
                      "AA",
                      kStd, "character at position 0 is not in the standard"},
        BadBase64Case{"nul_byte", std::string("AA\0A", 4), kUrl,
                      "character at position 2 is not in the URL-safe"}));

struct Utf8Case {
    const char* name;
    std::string bytes;
    bool valid;
};

void PrintTo(const Utf8Case& c, std::ostream* os) {
    *os << c.name;
}

class Utf8Check : public testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Check, AcceptsWellFormedTextOnly) {
    EXPECT_EQ(kestrune::is_valid_utf8(GetParam().bytes), GetParam().valid);
}

INSTANTIATE_TEST_SUITE_P(
    Utf8, Utf8Check,
    testing::Values(Utf8Case{"empty", "", true}, Utf8Case{"ascii", "receipt 42", true},
                    Utf8Case{"nul", std::string("a\0b", 3), true},
                    Utf8Case{"chinese", "免用統一發票收據", true},
                    Utf8Case{"two_byte_edges", "\xc2\x80\xdf\xbf", true},
                    Utf8Case{"three_byte_edges", "\xe0\xa0\x80\xef\xbf\xbf", true},
                    Utf8Case{"four_byte_edges", "\xf0\x90\x80\x80\xf4\x8f\xbf\xbf", true},
                    Utf8Case{"lone_continuation", "\x80", false},
                    Utf8Case{"overlong_slash", "\xc0\xaf", false},
                    Utf8Case{"overlong_three_byte", "\xe0\x80\xaf", false},
                    Utf8Case{"overlong_four_byte", "\xf0\x80\x80\xaf", false},
                    Utf8Case{"surrogate", "\xed\xa0\x80", false},
                    Utf8Case{"above_10ffff", "\xf4\x90\x80\x80", false},
                    Utf8Case{"lead_f5", "\xf5\x80\x80\x80", false},
                    Utf8Case{"byte_ff", "ab\xff", false},
                    Utf8Case{"truncated_at_end", "\xe7\xa5", false},
                    Utf8Case{"bad_third_byte", "\xe7\xa5\x41", false}));

}  // namespace
}  // namespace sealwright
