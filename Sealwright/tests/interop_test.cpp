// Our tokens against other implementations of the same primitives: the openssl command-line
// tool (its own enc and pkeyutl code paths, its own key generator) and coreutils' base64 and
// basenc encoders. Tokens they make we must read; tokens we make they must read.
#include "Sealwright/sealwright.h"

#include "common/testing/test_support.h"
#include "hex.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sealwright {
namespace {

using kestrune::testing::run_program;
using kestrune::testing::ScratchFolder;
using kestrune::testing::write_file;
using testing_support::to_hex;

// Runs a program that must succeed and returns its standard output.
std::string output_of(const std::vector<std::string>& argv, std::string_view input = {}) {
    const auto result = run_program(argv, input);
    EXPECT_EQ(result.status, 0) << argv[0] << " " << argv[1] << ": " << result.err;
    return result.out;
}

std::string base64url(std::string_view bytes) {
    std::string text = output_of({"basenc", "--base64url", "-w0"}, bytes);
    return text;
}

const std::vector<std::string> kOaepOptions = {"-pkeyopt", "rsa_padding_mode:oaep",
                                               "-pkeyopt", "rsa_oaep_md:sha256",
                                               "-pkeyopt", "rsa_mgf1_md:sha256"};

std::vector<std::string> pkeyutl(std::vector<std::string> args) {
    std::vector<std::string> argv = {"openssl", "pkeyutl"};
    argv.insert(argv.end(), args.begin(), args.end());
    argv.insert(argv.end(), kOaepOptions.begin(), kOaepOptions.end());
    return argv;
}

const std::string kText = "免用統一發票收據 No. 7, total 1,250 元";

class SealwrightInterop : public testing::Test {
  protected:
    const Sealwright sealwright_;
    const ScratchFolder scratch_{"sealwright-test"};
};

TEST_F(SealwrightInterop, AesTokensWrittenByOthersAreRead) {
    const std::string vector("\x00\x11\x22\x33\x44\x55\x66\x77\x88\x99\xaa\xbb\xcc\xdd\xee\xfe",
                             16);
    for (const size_t size : {16, 24, 32}) {
        SCOPED_TRACE(size);
        const std::string key(size, '\x3c');
        const std::string ciphertext =
            output_of({"openssl", "enc", "-aes-" + std::to_string(size * 8) + "-cfb", "-K",
                       to_hex(key), "-iv", to_hex(vector)},
                      kText);
        const std::string token = base64url(vector) + "$" + base64url(ciphertext);
        EXPECT_EQ(sealwright_.AES_decrypt(key, token), kText);
    }
}

TEST_F(SealwrightInterop, AesTokensWeWriteAreReadByOthers) {
    for (const size_t size : {16, 24, 32}) {
        SCOPED_TRACE(size);
        const std::string key(size, '\x5a');
        for (const std::string& text : {kText, std::string("x"), std::string(301, 'y')}) {
            const std::string token = sealwright_.AES_encryption(key, text);
            const size_t dollar = token.find('$');
            const std::string vector =
                output_of({"basenc", "--base64url", "-d"}, token.substr(0, dollar));
            const std::string ciphertext =
                output_of({"basenc", "--base64url", "-d"}, token.substr(dollar + 1));
            EXPECT_EQ(
                output_of({"openssl", "enc", "-d", "-aes-" + std::to_string(size * 8) + "-cfb",
                           "-K", to_hex(key), "-iv", to_hex(vector)},
                          ciphertext),
                text);
        }
    }
}

TEST_F(SealwrightInterop, RsaTokensAndKeysTravelBothWays) {
    // Our key pair, used by openssl.
    const KeyPair ours = sealwright_.generate_key_pair();
    write_file(scratch_ / "our_private.pem", ours.private_key);
    write_file(scratch_ / "our_public.pem", ours.public_key);

    const std::string foreign_ciphertext = output_of(
        pkeyutl({"-encrypt", "-pubin", "-inkey", (scratch_ / "our_public.pem").string()}), kText);
    const std::string foreign_token = output_of({"base64", "-w0"}, foreign_ciphertext);
    EXPECT_EQ(sealwright_.SHA256_private_key_decrypt(ours.private_key, foreign_token), kText);

    const std::string our_token = sealwright_.SHA256_public_key_encryption(ours.public_key, kText);
    const std::string our_ciphertext = output_of({"base64", "-d"}, our_token);
    EXPECT_EQ(output_of(pkeyutl({"-decrypt", "-inkey", (scratch_ / "our_private.pem").string()}),
                        our_ciphertext),
              kText);

    // A key pair made by openssl, used by us.
    const std::string their_private =
        output_of({"openssl", "genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:2048"});
    const std::string their_public = output_of({"openssl", "pkey", "-pubout"}, their_private);
    const std::string token = sealwright_.SHA256_public_key_encryption(their_public, kText);
    EXPECT_EQ(sealwright_.SHA256_private_key_decrypt(their_private, token), kText);
}

// openssl's own reading of our key: PKCS #8, 2048 bits, exponent 65537.
TEST_F(SealwrightInterop, OpensslReadsOurPrivateKeyAsRsa2048With65537) {
    const KeyPair ours = sealwright_.generate_key_pair();
    const std::string text = output_of({"openssl", "pkey", "-noout", "-text"}, ours.private_key);
    EXPECT_NE(text.find("Private-Key: (2048 bit, 2 primes)"), std::string::npos) << text;
    EXPECT_NE(text.find("publicExponent: 65537 (0x10001)"), std::string::npos);
    EXPECT_EQ(output_of({"openssl", "pkey", "-pubout"}, ours.private_key), ours.public_key);
}

}  // namespace
}  // namespace sealwright
