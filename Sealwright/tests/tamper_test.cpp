// Real tokens, tampered with every way a sweep can reach: each one-bit change of each Base64
// character, each cut, each extra character. RSA tokens must always be refused; AES tokens carry
// no integrity check, so an altered one may decrypt, but never to the original text. Every
// refusal is a std::exception with a message that shows neither the text nor the key.
#include "Sealwright/sealwright.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace sealwright {
namespace {

const std::string kText = "收據 No. 7: pay 1,250 元 to the buyer";
const std::string kAesKey(32, '\x5a');

constexpr std::string_view kStandard =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::string_view kUrlSafe =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// Every token that differs from `token` by one bit of one Base64 character's value (the
// character stays in `alphabet`); characters outside it ("$", "=") are left alone.
std::vector<std::string> bit_flips(const std::string& token, std::string_view alphabet,
                                   int bits_per_character) {
    std::vector<std::string> out;
    for (size_t at = 0; at < token.size(); ++at) {
        const size_t value = alphabet.find(token[at]);
        if (value == std::string_view::npos) {
            continue;
        }
        for (int bit = 0; bit < bits_per_character; ++bit) {
            std::string altered = token;
            altered[at] = alphabet[value ^ (size_t{1} << bit)];
            out.push_back(altered);
        }
    }
    return out;
}

std::vector<std::string> cuts(const std::string& token) {
    std::vector<std::string> out;
    for (size_t size = 0; size < token.size(); ++size) {
        out.push_back(token.substr(0, size));
    }
    return out;
}

// The token with one more character at each place: a "$", "=", a blank, a letter, a NUL, and
// a byte that is not ASCII.
std::vector<std::string> insertions(const std::string& token) {
    std::vector<std::string> out;
    for (size_t at = 0; at <= token.size(); ++at) {
        for (const std::string& extra :
             {std::string("$"), std::string("="), std::string(" "), std::string("A"),
              std::string(1, '\0'), std::string("\xe5")}) {
            out.push_back(token.substr(0, at) + extra + token.substr(at));
        }
    }
    return out;
}

// The token spelled with the other alphabet's two last letters where it uses its own, and with
// its middle character replaced by each of them.
std::vector<std::string> foreign_letters(const std::string& token, std::string_view own,
                                         std::string_view other) {
    std::vector<std::string> out;
    std::string respelled = token;
    for (char& c : respelled) {
        if (const size_t at = own.find(c); at != std::string_view::npos && at >= 62) {
            c = other[at];
        }
    }
    if (respelled != token) {
        out.push_back(respelled);
    }
    for (const char letter : other.substr(62)) {
        std::string altered = token;
        altered[token.size() / 2] = letter;
        out.push_back(altered);
    }
    return out;
}

enum class Layer { aes, rsa };

struct TamperCase {
    const char* name;
    Layer layer;
    std::function<std::vector<std::string>(const std::string& token)> variants;
};
void PrintTo(const TamperCase& c, std::ostream* os) {
    *os << c.name;
}

class TamperedToken : public ::testing::TestWithParam<TamperCase> {
  protected:
    static void SetUpTestSuite() { pair_ = Sealwright().generate_key_pair(); }

    // The text the token decrypts to, or nothing when it is refused (the refusal checked).
    std::optional<std::string> decrypt(Layer layer, const std::string& token) const {
        try {
            return layer == Layer::aes
                       ? sealwright_.AES_decrypt(kAesKey, token)
                       : sealwright_.SHA256_private_key_decrypt(pair_->private_key, token);
        } catch (const std::exception& refusal) {
            const std::string message = refusal.what();
            EXPECT_FALSE(message.empty());
            EXPECT_EQ(message.find(kText), std::string::npos) << message;
            EXPECT_EQ(message.find(kAesKey), std::string::npos) << message;
            EXPECT_EQ(message.find("PRIVATE KEY"), std::string::npos) << message;
            return std::nullopt;
        }
    }

    const Sealwright sealwright_;
    static inline std::optional<KeyPair> pair_;
};

TEST_P(TamperedToken, IsRefusedOrNeverGivesTheOriginalText) {
    const TamperCase& c = GetParam();
    const std::string token =
        c.layer == Layer::aes ? sealwright_.AES_encryption(kAesKey, kText)
                              : sealwright_.SHA256_public_key_encryption(pair_->public_key, kText);
    ASSERT_EQ(decrypt(c.layer, token), kText);
    const std::vector<std::string> variants = c.variants(token);
    ASSERT_FALSE(variants.empty());
    for (const std::string& variant : variants) {
        SCOPED_TRACE(variant);
        const std::optional<std::string> text = decrypt(c.layer, variant);
        if (c.layer == Layer::rsa) {
            EXPECT_EQ(text, std::nullopt) << "an altered RSA token decrypted";
        } else if (text) {
            EXPECT_NE(*text, kText);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sweeps, TamperedToken,
    ::testing::Values(
        TamperCase{"aes_every_bit_of_every_character", Layer::aes,
                   [](const std::string& token) { return bit_flips(token, kUrlSafe, 6); }},
        TamperCase{"aes_every_cut", Layer::aes, cuts},
        TamperCase{"aes_every_extra_character", Layer::aes, insertions},
        TamperCase{
            "aes_standard_alphabet_letters", Layer::aes,
            [](const std::string& token) { return foreign_letters(token, kUrlSafe, kStandard); }},
        TamperCase{"rsa_lowest_bit_of_every_character", Layer::rsa,
                   [](const std::string& token) { return bit_flips(token, kStandard, 1); }},
        TamperCase{"rsa_every_cut", Layer::rsa, cuts},
        TamperCase{"rsa_extra_character_every_16th_place", Layer::rsa,
                   [](const std::string& token) {
                       std::vector<std::string> some;
                       const auto all = insertions(token);
                       for (size_t i = 0; i < all.size(); i += 16 * 6) {
                           some.insert(some.end(), all.begin() + i,
                                       all.begin() + std::min(all.size(), i + 6));
                       }
                       return some;
                   }},
        TamperCase{"rsa_url_safe_letters_and_whitespace", Layer::rsa,
                   [](const std::string& token) {
                       auto variants = foreign_letters(token, kStandard, kUrlSafe);
                       for (const std::string& blank :
                            {" " + token, token + "\r\n",
                             token.substr(0, 76) + "\n" + token.substr(76)}) {
                           variants.push_back(blank);
                       }
                       return variants;
                   }}),
    [](const auto& info) { return std::string(info.param.name); });

struct ForeignText {
    const char* name;
    std::string text;
};
void PrintTo(const ForeignText& c, std::ostream* os) {
    *os << c.name;
}

class NotUtf8PlainText : public ::testing::TestWithParam<ForeignText> {
  protected:
    static void SetUpTestSuite() { pair_ = Sealwright().generate_key_pair(); }
    const Sealwright sealwright_;
    static inline std::optional<KeyPair> pair_;
};

// Every way in takes only text: bytes that are not UTF-8 are refused before any encryption.
TEST_P(NotUtf8PlainText, IsRefusedByEveryEncryption) {
    const std::string& text = GetParam().text;
    EXPECT_THROW(sealwright_.SHA256_public_key_encryption(pair_->public_key, text),
                 std::invalid_argument);
    EXPECT_THROW(sealwright_.AES_encryption(kAesKey, text), std::invalid_argument);
    EXPECT_THROW(sealwright_.encryption(kAesKey, std::string_view(text)), std::invalid_argument);
}

INSTANTIATE_TEST_SUITE_P(Texts, NotUtf8PlainText,
                         ::testing::Values(ForeignText{"latin1", "caf\xe9"},
                                           ForeignText{"big5", "\xa6\xac\xbe\xda"},
                                           ForeignText{"utf16le_bom", std::string("\xff\xfe"
                                                                                  "a\0",
                                                                                  4)},
                                           ForeignText{"cut_in_a_character", "收據\xe6\x94"},
                                           ForeignText{"surrogate_half", "\xed\xb0\x80"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sealwright
