// The command-line tool as scripts use it: a subprocess with texts on stdin, results on stdout,
// keys in files, errors on stderr with a non-zero exit and nothing on stdout.
#include "Sealwright/sealwright.h"

#include "common/testing/test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

namespace sealwright {
namespace {

using kestrune::testing::read_file;
using kestrune::testing::run_program;
using RunResult = kestrune::testing::ProgramResult;
using kestrune::testing::ScratchFolder;
using kestrune::testing::write_file;

const std::string kTool = std::string(KESTRUNE_BIN_DIR) + "/sealwright";
const std::string kAesKey(32, '\x07');

class SealwrightTool : public testing::Test {
  protected:
    void SetUp() override { write_file(key_file(), kAesKey); }

    RunResult tool(std::vector<std::string> args, std::string_view input = {}) {
        args.insert(args.begin(), kTool);
        return run_program(args, input);
    }
    // Runs a verb that must succeed; returns stdout without its final line ending.
    std::string ok(const std::vector<std::string>& args, std::string_view input = {}) {
        const RunResult result = tool(args, input);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.err, "");
        EXPECT_TRUE(result.out.ends_with('\n')) << result.out;
        return result.out.substr(0, result.out.size() - 1);
    }
    // Makes a key pair with the tool once per test that needs one.
    void keygen() {
        const RunResult result =
            tool({"keygen", "--private", private_file(), "--public", public_file()});
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, "");
    }

    std::string key_file() const { return (scratch_ / "aes.key").string(); }
    std::string private_file() const { return (scratch_ / "private.pem").string(); }
    std::string public_file() const { return (scratch_ / "public.pem").string(); }

    const ScratchFolder scratch_{"sealwright-test"};
    const Sealwright sealwright_;
};

TEST_F(SealwrightTool, KeygenWritesAnOwnerOnlyPrivateKeyAndAPublicKey) {
    const mode_t old_mask = umask(0);  // the 0600 must come from the tool, not from the umask
    const RunResult result =
        tool({"keygen", "--private", private_file(), "--public", public_file()});
    umask(old_mask);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "");

    struct stat info {};
    ASSERT_EQ(stat(private_file().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600);
    const std::string private_pem = read_file(private_file());
    const std::string public_pem = read_file(public_file());
    EXPECT_TRUE(private_pem.starts_with("-----BEGIN PRIVATE KEY-----"));
    EXPECT_TRUE(public_pem.starts_with("-----BEGIN PUBLIC KEY-----"));
    const std::string token = sealwright_.SHA256_public_key_encryption(public_pem, "pair");
    EXPECT_EQ(sealwright_.SHA256_private_key_decrypt(private_pem, token), "pair");
}

TEST_F(SealwrightTool, KeygenNeverOverwritesAKeyAndLeavesNoHalfPair) {
    write_file(private_file(), "precious old key");
    RunResult result = tool({"keygen", "--private", private_file(), "--public", public_file()});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("refusing to overwrite the existing file \"" + private_file()),
              std::string::npos)
        << result.err;
    EXPECT_EQ(read_file(private_file()), "precious old key");
    EXPECT_FALSE(std::filesystem::exists(public_file()));

    const std::string fresh_private = (scratch_ / "fresh.pem").string();
    write_file(public_file(), "old public key");
    result = tool({"keygen", "--private", fresh_private, "--public", public_file()});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(read_file(public_file()), "old public key");
    EXPECT_FALSE(std::filesystem::exists(fresh_private));
}

TEST_F(SealwrightTool, RsaVerbsRoundTripAndMatchTheLibrary) {
    keygen();
    const std::string token = ok({"rsa-encrypt", "--public", public_file()}, "收據 42\n");
    EXPECT_EQ(token.size(), 344u);
    EXPECT_EQ(ok({"rsa-decrypt", "--private", private_file()}, token + "\n"), "收據 42");
    EXPECT_EQ(sealwright_.SHA256_private_key_decrypt(read_file(private_file()), token), "收據 42");
}

TEST_F(SealwrightTool, AesVerbsRoundTripAndMatchTheLibrary) {
    const std::string token = ok({"aes-encrypt", "--key-file", key_file()}, "line one\nline two\n");
    EXPECT_EQ(sealwright_.AES_decrypt(kAesKey, token), "line one\nline two");
    const std::string library_token = sealwright_.AES_encryption(kAesKey, "from the library");
    EXPECT_EQ(ok({"aes-decrypt", "--key-file", key_file()}, library_token), "from the library");
}

// One final line ending is dropped on the way in and added on the way out, so a text that
// ends in a line ending survives a round trip through the tool when given with one more.
TEST_F(SealwrightTool, OneFinalLineEndingIsDroppedOnInputAndAddedOnOutput) {
    const std::string empty = ok({"aes-encrypt", "--key-file", key_file()}, "\n");
    EXPECT_EQ(sealwright_.AES_decrypt(kAesKey, empty), "");
    EXPECT_EQ(tool({"aes-decrypt", "--key-file", key_file()}, empty).out, "\n");
    const std::string crlf = ok({"aes-encrypt", "--key-file", key_file()}, "dos text\r\n");
    EXPECT_EQ(sealwright_.AES_decrypt(kAesKey, crlf), "dos text");
    const std::string kept = ok({"aes-encrypt", "--key-file", key_file()}, "ends in newline\n\n");
    EXPECT_EQ(tool({"aes-decrypt", "--key-file", key_file()}, kept).out, "ends in newline\n\n");
}

TEST_F(SealwrightTool, EncryptThenRsaEncryptThenDecryptGivesTheText) {
    keygen();
    const std::string inner = ok({"encrypt", "--key-file", key_file()}, "20240601");
    const std::string outer = ok({"rsa-encrypt", "--public", public_file()}, inner);
    EXPECT_EQ(ok({"decrypt", "--key-file", key_file(), "--private", private_file()}, outer),
              "20240601");
}

struct FailureCase {
    const char* name;
    std::vector<std::string> args;  // "KEY" stands for the AES key file, "BADKEY" a 33-byte one
    std::string input;
    int exit_code;
    const char* fragment;
};

void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

class SealwrightToolFailure : public SealwrightTool,
                              public testing::WithParamInterface<FailureCase> {};

TEST_P(SealwrightToolFailure, ExplainsOnStderrAndWritesNothing) {
    const auto& c = GetParam();
    const std::string bad_key(33, 'K');
    write_file(scratch_ / "bad.key", bad_key);
    std::vector<std::string> args = c.args;
    for (auto& arg : args) {
        arg = arg == "KEY"      ? key_file()
              : arg == "BADKEY" ? (scratch_ / "bad.key").string()
              : arg == "NOFILE" ? (scratch_ / "missing.key").string()
                                : arg;
    }
    const RunResult result = tool(args, c.input);
    EXPECT_EQ(result.status, c.exit_code);
    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(result.err.starts_with("sealwright: ")) << result.err;
    EXPECT_NE(result.err.find(c.fragment), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find(bad_key), std::string::npos);
    EXPECT_EQ(result.err.find(kAesKey), std::string::npos);
    EXPECT_EQ(result.err.find("secret words"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SealwrightToolFailure,
    testing::Values(
        FailureCase{"no_verb", {}, "", 2, "no verb given"},
        FailureCase{"unknown_verb", {"sign"}, "", 2, "unknown verb \"sign\""},
        FailureCase{"missing_option", {"aes-encrypt"}, "", 2, "aes-encrypt needs --key-file FILE"},
        FailureCase{
            "option_without_file", {"aes-encrypt", "--key-file"}, "", 2, "--key-file needs a FILE"},
        FailureCase{
            "foreign_option", {"aes-encrypt", "--public", "KEY"}, "", 2, "unknown option --public"},
        FailureCase{"option_twice",
                    {"aes-encrypt", "--key-file", "KEY", "--key-file", "KEY"},
                    "",
                    2,
                    "--key-file is given twice"},
        FailureCase{"key_file_missing",
                    {"aes-encrypt", "--key-file", "NOFILE"},
                    "secret words",
                    1,
                    "cannot open the key file"},
        FailureCase{"key_of_wrong_length",
                    {"aes-encrypt", "--key-file", "BADKEY"},
                    "secret words",
                    1,
                    "AES key must be 16, 24 or 32 bytes long"},
        FailureCase{"token_without_dollar",
                    {"aes-decrypt", "--key-file", "KEY"},
                    "Zm9v",
                    1,
                    "exactly one \"$\""},
        FailureCase{"token_with_bad_base64",
                    {"aes-decrypt", "--key-file", "KEY"},
                    "AAECAwQFBgcICQoLDA0ODw==$Zm9",
                    1,
                    "bad Base64"},
        FailureCase{"rsa_with_aes_key_file",
                    {"rsa-encrypt", "--public", "KEY"},
                    "secret words",
                    1,
                    "public key does not load"},
        FailureCase{"decrypt_with_aes_key_as_private",
                    {"decrypt", "--key-file", "KEY", "--private", "KEY"},
                    "",
                    1,
                    "private key does not load"}));

}  // namespace
}  // namespace sealwright
