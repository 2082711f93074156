// AES tokens: round trips, the token layout other programs read, fresh vectors, strict
// decoding and clear failures that never show a key or a plain text.
#include "Sealwright/aes_cfb.h"
#include "Sealwright/base64.h"
#include "Sealwright/sealwright.h"

#include "expect_error.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>
#include <set>
#include <string>

namespace sealwright {
namespace {

using testing_support::expect_error;

std::string key_of_size(size_t size) {
    std::string key;
    for (size_t i = 0; i < size; ++i) {
        key.push_back(static_cast<char>(0x30 + i * 7));
    }
    return key;
}

struct TextCase {
    const char* name;
    std::string text;
};

void PrintTo(const TextCase& c, std::ostream* os) {
    *os << c.name;
}

const TextCase kTexts[] = {
    {"empty", ""},
    {"one_letter", "a"},
    {"chinese", "免用統一發票收據"},
    {"block_minus_one", std::string(15, 'q')},
    {"one_block", std::string(16, 'q')},
    {"block_plus_one", std::string(17, 'q')},
    {"dollar_and_nul", std::string("a$b\0c$", 6)},
    {"four_byte_letters", "\xf0\x9f\x98\x80 \xf0\xa0\x80\x80"},
    {"long", std::string(1000, 'z') + "收據"},
};

class AesToken : public testing::TestWithParam<TextCase> {
  protected:
    const Sealwright sealwright_;
};

TEST_P(AesToken, RoundTripsWithEveryKeySize) {
    for (const size_t size : {16, 24, 32}) {
        const std::string key = key_of_size(size);
        EXPECT_EQ(sealwright_.AES_decrypt(key, sealwright_.AES_encryption(key, GetParam().text)),
                  GetParam().text)
            << size << "-byte key";
    }
}

// The layout another program must find: 24 vector characters ending "==", one "$", then
// 4 * ceil(n / 3) characters, URL-safe only; the ciphertext is CFB128 under that vector.
TEST_P(AesToken, HasTheDocumentedLayout) {
    const std::string& text = GetParam().text;
    const std::string key = key_of_size(32);
    const std::string token = sealwright_.AES_encryption(key, text);

    ASSERT_EQ(token.size(), 24 + 1 + (text.size() + 2) / 3 * 4) << token;
    EXPECT_EQ(token.substr(22, 3), "==$");
    EXPECT_EQ(token.find_first_not_of(
                  "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_=$"),
              std::string::npos);
    const std::string vector = decode_base64(token.substr(0, 24), Base64Alphabet::url_safe, "");
    const std::string ciphertext = decode_base64(token.substr(25), Base64Alphabet::url_safe, "");
    EXPECT_EQ(ciphertext.size(), text.size());
    EXPECT_EQ(ciphertext, aes_cfb128(key, vector, text, CipherDirection::encrypt));
}

INSTANTIATE_TEST_SUITE_P(Texts, AesToken, testing::ValuesIn(kTexts));

class AesTokenFixture : public testing::Test {
  protected:
    const Sealwright sealwright_;
    const std::string key_ = key_of_size(32);
};

TEST_F(AesTokenFixture, EmptyTextGivesVectorAndDollarOnly) {
    const std::string token = sealwright_.AES_encryption(key_, "");
    EXPECT_EQ(token.size(), 25u);
    EXPECT_TRUE(token.ends_with("==$")) << token;
    EXPECT_EQ(sealwright_.AES_decrypt(key_, token), "");
}

TEST_F(AesTokenFixture, EveryCallTakesAFreshVector) {
    const std::string first = sealwright_.AES_encryption(key_, "same text");
    const std::string second = sealwright_.AES_encryption(key_, "same text");
    EXPECT_NE(first, second);
    EXPECT_EQ(sealwright_.AES_decrypt(key_, first), "same text");
    EXPECT_EQ(sealwright_.AES_decrypt(key_, second), "same text");

    std::set<std::string> vectors;
    for (int i = 0; i < 500; ++i) {
        vectors.insert(sealwright_.AES_encryption(key_, "").substr(0, 24));
    }
    EXPECT_EQ(vectors.size(), 500u);
}

template <typename T>
concept EncryptionTakes = requires(const Sealwright& s, T value) {
    s.encryption(std::string_view(), value);
};
static_assert(EncryptionTakes<const char*> && EncryptionTakes<std::string> &&
              EncryptionTakes<int> && EncryptionTakes<unsigned long long> &&
              EncryptionTakes<mpz_class>);
// true would read as "1" and 'a' as "97": neither is the number a caller means.
static_assert(!EncryptionTakes<bool> && !EncryptionTakes<char> && !EncryptionTakes<char32_t>);

TEST_F(AesTokenFixture, EncryptionTakesTextsAndNumbersOfAnySize) {
    const auto round_trip = [&](const std::string& token) {
        return sealwright_.AES_decrypt(key_, token);
    };
    EXPECT_EQ(round_trip(sealwright_.encryption(key_, "收據 7")), "收據 7");
    EXPECT_EQ(round_trip(sealwright_.encryption(key_, std::string("text"))), "text");
    EXPECT_EQ(round_trip(sealwright_.encryption(key_, 42)), "42");
    EXPECT_EQ(round_trip(sealwright_.encryption(key_, -7LL)), "-7");
    EXPECT_EQ(round_trip(sealwright_.encryption(key_, std::numeric_limits<uint64_t>::max())),
              "18446744073709551615");
    EXPECT_EQ(round_trip(sealwright_.encryption(key_, static_cast<unsigned char>(200))), "200");
    const mpz_class big("-123456789012345678901234567890123456789");
    EXPECT_EQ(round_trip(sealwright_.encryption(key_, big)),
              "-123456789012345678901234567890123456789");
    EXPECT_EQ(round_trip(sealwright_.encryption(key_, big * 10)),
              "-1234567890123456789012345678901234567890");
}

TEST_F(AesTokenFixture, KeysOfOtherLengthsAreRefusedWithoutShowingThem) {
    for (const size_t size : {0, 1, 15, 17, 23, 25, 31, 33, 64}) {
        SCOPED_TRACE(size);
        const std::string key = key_of_size(size);
        const std::string fragment =
            "AES key must be 16, 24 or 32 bytes long (AES-128, AES-192 or AES-256); this key "
            "is " +
            std::to_string(size) + " bytes long";
        expect_error<std::invalid_argument>([&] { sealwright_.AES_encryption(key, "secret text"); },
                                            fragment, {key, "secret text"});
        expect_error<std::invalid_argument>(
            [&] { sealwright_.AES_decrypt(key, "AAAAAAAAAAAAAAAAAAAAAA==$"); }, fragment, {key});
    }
}

TEST_F(AesTokenFixture, PlainTextThatIsNotUtf8IsRefused) {
    for (const char* text : {"\xff", "ok\xc0\xaf", "\xed\xa0\x80", "\xe5\x85"}) {
        expect_error<std::invalid_argument>([&] { sealwright_.AES_encryption(key_, text); },
                                            "plain text is not valid UTF-8", {text});
    }
}

struct BadTokenCase {
    const char* name;
    std::string token;
    const char* fragment;
};

void PrintTo(const BadTokenCase& c, std::ostream* os) {
    *os << c.name;
}

class BadAesToken : public testing::TestWithParam<BadTokenCase> {};

TEST_P(BadAesToken, IsRefusedWithTheReason) {
    const Sealwright sealwright;
    expect_error<std::invalid_argument>(
        [&] { sealwright.AES_decrypt(key_of_size(16), GetParam().token); }, GetParam().fragment);
}

const std::string kVector = "AAECAwQFBgcICQoLDA0ODw==";  // bytes 00..0f

INSTANTIATE_TEST_SUITE_P(
    Tokens, BadAesToken,
    testing::Values(
        BadTokenCase{"empty", "",
                     "exactly one \"$\" between vector and ciphertext; this one "
                     "contains 0"},
        BadTokenCase{"no_dollar", kVector + "Zm9v", "this one contains 0"},
        BadTokenCase{"two_dollars", kVector + "$Zm9v$", "this one contains 2"},
        BadTokenCase{"dollar_at_start_and_end", "$" + kVector + "$", "this one contains 2"},
        BadTokenCase{"empty_vector", "$Zm9v",
                     "AES token's vector must be 16 bytes; it decodes "
                     "to 0"},
        BadTokenCase{"short_vector", "AAECAwQFBgcICQoL$Zm9v", "it decodes to 12"},
        BadTokenCase{"long_vector", "AAECAwQFBgcICQoLDA0ODxA=$Zm9v", "it decodes to 17"},
        BadTokenCase{"vector_without_padding", "AAECAwQFBgcICQoLDA0ODw$Zm9v",
                     "bad Base64 in the AES token's vector: length 22"},
        BadTokenCase{"vector_in_standard_alphabet", "+/ECAwQFBgcICQoLDA0ODw==$",
                     "the AES token's vector: character at position 0 is not in the URL-safe"},
        BadTokenCase{"ciphertext_bad_padding",
                     kVector + "$Zm9vYg=", "bad Base64 in the AES token's ciphertext: length 7"},
        BadTokenCase{"ciphertext_nonzero_pad_bits",
                     kVector + "$Zh==", "the AES token's ciphertext: the bits before"},
        BadTokenCase{"ciphertext_standard_alphabet", kVector + "$ab+/",
                     "ciphertext: character at position 2 is not in the URL-safe"},
        BadTokenCase{"trailing_newline", kVector + "$Zm9v\n", "ciphertext: length 5"},
        BadTokenCase{"blank_before_dollar", kVector + " $Zm9v", "vector: length 25"}));

TEST_F(AesTokenFixture, WrongKeyGivesNoPlainText) {
    const std::string text(300, 'r');
    const std::string token = sealwright_.AES_encryption(key_, text);
    const std::string wrong_key = key_of_size(16);
    // 300 bytes of noise are UTF-8 with negligible chance: the not-UTF-8 error, no garbage.
    expect_error<std::invalid_argument>([&] { sealwright_.AES_decrypt(wrong_key, token); },
                                        "decrypted bytes are not valid UTF-8 (wrong key or "
                                        "altered token)",
                                        {text, key_, wrong_key});
}

TEST_F(AesTokenFixture, AlteredTokenNeverGivesTheOriginalText) {
    const std::string text = "pay 100 to the buyer";
    std::string token = sealwright_.AES_encryption(key_, text);
    token[30] = token[30] == 'A' ? 'B' : 'A';  // inside the ciphertext
    try {
        EXPECT_NE(sealwright_.AES_decrypt(key_, token), text);
    } catch (const std::invalid_argument& e) {
        EXPECT_NE(std::string(e.what()).find("not valid UTF-8"), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace sealwright
