// RSA key pairs and RSA tokens, and the two-layer decrypt: sizes at the OAEP limit, key
// formats that load or do not, uniform decryption failures, calls from several threads.
#include "Sealwright/base64.h"
#include "Sealwright/rsa_oaep.h"
#include "Sealwright/sealwright.h"

#include "expect_error.h"

#include <gtest/gtest.h>

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace sealwright {
namespace {

using testing_support::expect_error;

// Two key pairs for the whole suite: generating RSA keys is the slow part.
class RsaToken : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        pair_ = new KeyPair(Sealwright().generate_key_pair());
        other_pair_ = new KeyPair(Sealwright().generate_key_pair());
    }
    static void TearDownTestSuite() {
        delete pair_;
        delete other_pair_;
    }

    static KeyPair* pair_;
    static KeyPair* other_pair_;
    const Sealwright sealwright_;
};

KeyPair* RsaToken::pair_ = nullptr;
KeyPair* RsaToken::other_pair_ = nullptr;

struct PkeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;

Pkey read_pem(const std::string& pem, bool is_private) {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.data(), pem.size()),
                                                  BIO_free);
    return Pkey(is_private ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr)
                           : PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
}

std::string write_pem(const std::function<int(BIO*)>& write) {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
    EXPECT_EQ(write(bio.get()), 1);
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<size_t>(size));
}

TEST_F(RsaToken, KeyPairIsPkcs8AndSubjectPublicKeyInfoOf2048BitsAnd65537) {
    EXPECT_TRUE(pair_->private_key.starts_with("-----BEGIN PRIVATE KEY-----\n"));
    EXPECT_TRUE(pair_->private_key.ends_with("-----END PRIVATE KEY-----\n"));
    EXPECT_TRUE(pair_->public_key.starts_with("-----BEGIN PUBLIC KEY-----\n"));
    EXPECT_TRUE(pair_->public_key.ends_with("-----END PUBLIC KEY-----\n"));

    const Pkey private_key = read_pem(pair_->private_key, true);
    const Pkey public_key = read_pem(pair_->public_key, false);
    ASSERT_TRUE(private_key && public_key);
    EXPECT_TRUE(EVP_PKEY_is_a(private_key.get(), "RSA"));
    EXPECT_EQ(EVP_PKEY_get_bits(private_key.get()), 2048);
    BIGNUM* exponent = nullptr;
    ASSERT_EQ(EVP_PKEY_get_bn_param(public_key.get(), OSSL_PKEY_PARAM_RSA_E, &exponent), 1);
    EXPECT_TRUE(BN_is_word(exponent, 65537));
    BN_free(exponent);
    EXPECT_EQ(EVP_PKEY_eq(private_key.get(), public_key.get()), 1);  // same modulus
    EXPECT_NE(pair_->private_key, other_pair_->private_key);
}

TEST_F(RsaToken, RoundTripsTextsUpTo190Bytes) {
    std::string chinese_190;  // 63 three-byte letters and one ASCII letter
    for (int i = 0; i < 63; ++i) {
        chinese_190 += "發";
    }
    chinese_190 += "x";
    for (const std::string& text :
         {std::string(), std::string("a"), std::string("免用統一發票收據 $ 100"),
          std::string(190, 'm'), chinese_190}) {
        SCOPED_TRACE(text.size());
        const std::string token = sealwright_.SHA256_public_key_encryption(pair_->public_key, text);
        ASSERT_EQ(token.size(), 344u);
        EXPECT_TRUE(token.ends_with("==")) << token;  // 256 bytes leave one byte for the tail
        EXPECT_EQ(token.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                          "0123456789+/="),
                  std::string::npos);
        EXPECT_EQ(sealwright_.SHA256_private_key_decrypt(pair_->private_key, token), text);
    }
}

TEST_F(RsaToken, TextsOver190BytesAreRefusedWithoutShowingThem) {
    std::string chinese_192;
    for (int i = 0; i < 64; ++i) {
        chinese_192 += "發";
    }
    const std::string ascii_191(191, 'm');
    expect_error<std::invalid_argument>(
        [&] { sealwright_.SHA256_public_key_encryption(pair_->public_key, ascii_191); },
        "plain text is 191 bytes of UTF-8; RSA-OAEP-SHA-256 with this 2048-bit key takes at "
        "most 190",
        {ascii_191});
    expect_error<std::invalid_argument>(
        [&] { sealwright_.SHA256_public_key_encryption(pair_->public_key, chinese_192); },
        "plain text is 192 bytes", {chinese_192});
    expect_error<std::invalid_argument>(
        [&] { sealwright_.SHA256_public_key_encryption(pair_->public_key, "bad \xff"); },
        "plain text is not valid UTF-8");
}

TEST_F(RsaToken, SameTextGivesDifferentTokens) {
    const std::string a = sealwright_.SHA256_public_key_encryption(pair_->public_key, "same");
    const std::string b = sealwright_.SHA256_public_key_encryption(pair_->public_key, "same");
    EXPECT_NE(a, b);
    EXPECT_EQ(sealwright_.SHA256_private_key_decrypt(pair_->private_key, b), "same");
}

TEST_F(RsaToken, TokensThatDoNotDecryptFailAlikeWithoutDetail) {
    const std::string token =
        sealwright_.SHA256_public_key_encryption(pair_->public_key, "for my eyes only");
    std::string altered = token;
    altered[100] = altered[100] == 'A' ? 'B' : 'A';
    const std::string kUniform =
        "RSA token does not decrypt with this private key (wrong key, altered token, or a token "
        "made with other RSA-OAEP settings)";
    const std::string too_short = encode_base64(std::string(255, '\x01'), Base64Alphabet::standard);
    for (const auto& [private_key, candidate] :
         std::vector<std::pair<std::string, std::string>>{{other_pair_->private_key, token},
                                                          {pair_->private_key, altered},
                                                          {pair_->private_key, too_short},
                                                          {pair_->private_key, ""}}) {
        expect_error<std::runtime_error>(
            [&] { sealwright_.SHA256_private_key_decrypt(private_key, candidate); }, kUniform,
            {"for my eyes only", "OpenSSL"});
    }
}

TEST_F(RsaToken, TokensThatAreNotStandardBase64AreRefused) {
    std::string token = sealwright_.SHA256_public_key_encryption(pair_->public_key, "x");
    const size_t plus = token.find_first_of("+/");
    if (plus != std::string::npos) {  // the URL-safe spelling of our own token
        std::string url_safe = token;
        url_safe[plus] = url_safe[plus] == '+' ? '-' : '_';
        expect_error<std::invalid_argument>(
            [&] { sealwright_.SHA256_private_key_decrypt(pair_->private_key, url_safe); },
            "bad Base64 in the RSA token: character at position " + std::to_string(plus));
    }
    expect_error<std::invalid_argument>(
        [&] { sealwright_.SHA256_private_key_decrypt(pair_->private_key, token + "\n"); },
        "bad Base64 in the RSA token: length 345");
    expect_error<std::invalid_argument>(
        [&] {
            sealwright_.SHA256_private_key_decrypt(pair_->private_key,
                                                   token.substr(0, 64) + "\n" + token.substr(65));
        },
        "bad Base64 in the RSA token: character at position 64");
}

TEST_F(RsaToken, DecryptedBytesThatAreNotUtf8FailAsSuch) {
    const std::string token = encode_base64(rsa_oaep_encrypt(pair_->public_key, "\xff\xfe\xfd"),
                                            Base64Alphabet::standard);
    expect_error<std::invalid_argument>(
        [&] { sealwright_.SHA256_private_key_decrypt(pair_->private_key, token); },
        "decrypted bytes are not valid UTF-8 (the RSA token holds binary data, not text)");
}

TEST_F(RsaToken, KeysThatDoNotLoadAreRefusedWithoutShowingThem) {
    const std::string private_body = pair_->private_key.substr(28, 64);
    std::string truncated = pair_->private_key;
    truncated.erase(200, 300);

    const Pkey key = read_pem(pair_->private_key, true);
    const std::string encrypted_private = write_pem([&](BIO* bio) {
        return PEM_write_bio_PKCS8PrivateKey(bio, key.get(), EVP_aes_256_cbc(), nullptr, 0, nullptr,
                                             const_cast<char*>("pass phrase"));
    });
    const Pkey ec_key(EVP_EC_gen("P-256"));
    const std::string ec_public =
        write_pem([&](BIO* bio) { return PEM_write_bio_PUBKEY(bio, ec_key.get()); });
    const std::string ec_private = write_pem([&](BIO* bio) {
        return PEM_write_bio_PKCS8PrivateKey(bio, ec_key.get(), nullptr, nullptr, 0, nullptr,
                                             nullptr);
    });

    const std::string kPublic =
        "public key does not load: expected the PEM text of an RSA public key";
    const std::string kPrivate =
        "private key does not load: expected the unencrypted PEM text of an RSA private key";
    const auto encrypt_with = [&](const std::string& pem) {
        return [this, pem] { sealwright_.SHA256_public_key_encryption(pem, "secret text"); };
    };
    const std::string token = sealwright_.SHA256_public_key_encryption(pair_->public_key, "x");
    const auto decrypt_with = [&](const std::string& pem) {
        return [this, pem, &token] { sealwright_.SHA256_private_key_decrypt(pem, token); };
    };
    expect_error<std::invalid_argument>(encrypt_with(""), kPublic);
    expect_error<std::invalid_argument>(encrypt_with("not a key"), kPublic);
    expect_error<std::invalid_argument>(encrypt_with(pair_->private_key), kPublic,
                                        {private_body, "secret text"});
    expect_error<std::invalid_argument>(encrypt_with(ec_public), "public key is not an RSA key");
    expect_error<std::invalid_argument>(decrypt_with(""), kPrivate);
    expect_error<std::invalid_argument>(decrypt_with(pair_->public_key), kPrivate);
    expect_error<std::invalid_argument>(decrypt_with(truncated), kPrivate, {private_body});
    // A password-protected key fails at once instead of asking on the terminal.
    expect_error<std::invalid_argument>(decrypt_with(encrypted_private), kPrivate);
    expect_error<std::invalid_argument>(decrypt_with(ec_private), "private key is not an RSA key");
}

// Keys written by older tools in the PKCS #1 layout ("BEGIN RSA PRIVATE KEY") load as well.
TEST_F(RsaToken, Pkcs1PrivateKeyLoadsToo) {
    const Pkey key = read_pem(pair_->private_key, true);
    const std::string pkcs1 = write_pem([&](BIO* bio) {
        return PEM_write_bio_PrivateKey_traditional(bio, key.get(), nullptr, nullptr, 0, nullptr,
                                                    nullptr);
    });
    ASSERT_TRUE(pkcs1.starts_with("-----BEGIN RSA PRIVATE KEY-----")) << pkcs1.substr(0, 40);
    const std::string token = sealwright_.SHA256_public_key_encryption(pair_->public_key, "old");
    EXPECT_EQ(sealwright_.SHA256_private_key_decrypt(pkcs1, token), "old");
}

TEST_F(RsaToken, TwoLayerDecryptUndoesEncryptionWrappedInAnRsaToken) {
    for (const size_t key_size : {16, 24, 32}) {
        const std::string key(key_size, '\x11');
        for (const std::string& text :
             {std::string(), std::string("收據"), std::string(123, 't')}) {
            SCOPED_TRACE(std::to_string(key_size) + "-byte key, " + std::to_string(text.size()));
            const std::string inner = sealwright_.encryption(key, text);
            const std::string outer =
                sealwright_.SHA256_public_key_encryption(pair_->public_key, inner);
            EXPECT_EQ(sealwright_.decrypt(key, pair_->private_key, outer), text);
        }
    }
    // 124 bytes make a 193-character AES token: too long for the RSA layer.
    const std::string key(16, '\x11');
    expect_error<std::invalid_argument>(
        [&] {
            sealwright_.SHA256_public_key_encryption(
                pair_->public_key, sealwright_.encryption(key, std::string(124, 't')));
        },
        "plain text is 193 bytes");
    const std::string number_token = sealwright_.SHA256_public_key_encryption(
        pair_->public_key, sealwright_.encryption(key, 20240601));
    EXPECT_EQ(sealwright_.decrypt(key, pair_->private_key, number_token), "20240601");
}

// No state: one instance serves several threads at once.
TEST_F(RsaToken, OneInstanceServesSeveralThreads) {
    const std::string key(32, '\x22');
    std::vector<std::thread> threads;
    std::vector<int> failures(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 20; ++i) {
                const std::string text =
                    "thread " + std::to_string(t) + " call " + std::to_string(i);
                failures[t] +=
                    sealwright_.AES_decrypt(key, sealwright_.AES_encryption(key, text)) != text;
            }
            const std::string text = "rsa from thread " + std::to_string(t);
            failures[t] += sealwright_.SHA256_private_key_decrypt(
                               pair_->private_key, sealwright_.SHA256_public_key_encryption(
                                                       pair_->public_key, text)) != text;
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(failures, std::vector<int>(4, 0));
}

}  // namespace
}  // namespace sealwright
