// Project Wycheproof's RSA-OAEP-2048 SHA-256/MGF1-SHA-256 decrypt vectors, one table for both
// files: a valid case without a label gives its message (as bytes, and through the RSA token
// as text when the message is UTF-8); every other case (bad padding, malformed ciphertext, or
// a valid ciphertext made with a label, which our tokens never carry) fails with the one
// uniform error. Provenance: tests/data/README.md.
#include "Sealwright/base64.h"
#include "Sealwright/rsa_oaep.h"
#include "Sealwright/sealwright.h"
#include "common/utf8_check.h"

#include "expect_error.h"
#include "hex.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <ostream>
#include <string>
#include <vector>

namespace sealwright {
namespace {

using testing_support::expect_error;
using testing_support::from_hex;

struct OaepCase {
    std::string file;
    int id = 0;
    std::string comment;
    std::string private_pem;
    std::string message, ciphertext, label;  // bytes
    bool valid = false;
};

void PrintTo(const OaepCase& c, std::ostream* os) {
    *os << c.file << " tcId " << c.id << " (" << c.comment << ")";
}

struct CaseFile {
    const char* name;
    size_t number_of_tests;
};

constexpr CaseFile kFiles[] = {{"rsa_oaep_2048_sha256_mgf1sha256_test.json", 37},
                               {"rsa_oaep_misc_2048_sha256_mgf1sha256_subset.json", 3}};

nlohmann::json read_json(const std::string& name) {
    std::ifstream file(std::string(KESTRUNE_TEST_DATA) + "/" + name);
    return nlohmann::json::parse(file, nullptr, /*allow_exceptions=*/false);
}

// All cases of all files; a file that does not read yields none, which LoadsEveryCase reports.
std::vector<OaepCase> load_cases() {
    std::vector<OaepCase> cases;
    for (const auto& file : kFiles) {
        const auto json = read_json(file.name);
        if (json.is_discarded()) {
            continue;
        }
        for (const auto& group : json.at("testGroups")) {
            for (const auto& test : group.at("tests")) {
                OaepCase c;
                c.file = file.name;
                c.id = test.at("tcId").get<int>();
                c.comment = test.at("comment").get<std::string>();
                c.private_pem = group.at("privateKeyPem").get<std::string>();
                c.message = from_hex(test.at("msg").get<std::string>());
                c.ciphertext = from_hex(test.at("ct").get<std::string>());
                c.label = from_hex(test.at("label").get<std::string>());
                c.valid = test.at("result").get<std::string>() == "valid";
                cases.push_back(std::move(c));
            }
        }
    }
    return cases;
}

const std::vector<OaepCase>& all_cases() {
    static const std::vector<OaepCase> cases = load_cases();
    return cases;
}

TEST(WycheproofOaep, LoadsEveryCase) {
    size_t expected = 0;
    for (const auto& file : kFiles) {
        const auto json = read_json(file.name);
        ASSERT_FALSE(json.is_discarded()) << file.name;
        EXPECT_EQ(json.at("numberOfTests").get<size_t>(), file.number_of_tests) << file.name;
        expected += file.number_of_tests;
    }
    EXPECT_EQ(all_cases().size(), expected);
}

class WycheproofOaep : public testing::TestWithParam<OaepCase> {};

TEST_P(WycheproofOaep, DecryptsValidUnlabelledCasesAndRejectsTheRestAlike) {
    const OaepCase& c = GetParam();
    const Sealwright sealwright;
    const std::string token = encode_base64(c.ciphertext, Base64Alphabet::standard);
    const std::string kUniform = "RSA token does not decrypt with this private key";

    if (c.valid && c.label.empty()) {
        EXPECT_EQ(rsa_oaep_decrypt(c.private_pem, c.ciphertext), c.message);
        if (kestrune::is_valid_utf8(c.message)) {
            EXPECT_EQ(sealwright.SHA256_private_key_decrypt(c.private_pem, token), c.message);
        } else {
            expect_error<std::invalid_argument>(
                [&] { sealwright.SHA256_private_key_decrypt(c.private_pem, token); },
                "decrypted bytes are not valid UTF-8");
        }
    } else {
        expect_error<std::runtime_error>([&] { rsa_oaep_decrypt(c.private_pem, c.ciphertext); },
                                         kUniform);
        expect_error<std::runtime_error>(
            [&] { sealwright.SHA256_private_key_decrypt(c.private_pem, token); }, kUniform);
    }
}

INSTANTIATE_TEST_SUITE_P(Vectors, WycheproofOaep, testing::ValuesIn(all_cases()),
                         [](const testing::TestParamInfo<OaepCase>& info) {
                             std::string name = "tcId" + std::to_string(info.param.id) + "_";
                             for (const char ch : info.param.comment) {
                                 name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             }
                             return name;
                         });

}  // namespace
}  // namespace sealwright
