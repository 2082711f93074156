// NIST's AES-CFB128 vectors (CAVP known-answer and multi-block tests, SP 800-38A examples)
// through the cipher under the AES tokens. One parser reads every .rsp file; one table lists
// the files. Provenance: tests/data/README.md.
#include "Sealwright/aes_cfb.h"

#include "hex.h"

#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <string>
#include <vector>

namespace sealwright {
namespace {

using testing_support::from_hex;

struct CfbVector {
    CipherDirection direction = CipherDirection::encrypt;
    std::string count;
    std::string key, vector, plaintext, ciphertext;  // bytes
};

// Reads the CAVP .rsp layout: "[ENCRYPT]" / "[DECRYPT]" sections of blocks
// "COUNT = n", "KEY = hex", "IV = hex", "PLAINTEXT = hex", "CIPHERTEXT = hex"; "#" comments.
// A block ends at the line that completes its fourth field.
std::vector<CfbVector> read_rsp(const std::string& path) {
    std::ifstream file(path);
    if (!file) {
        throw std::runtime_error("cannot open " + path);
    }
    std::vector<CfbVector> vectors;
    CfbVector current;
    int fields = 0;
    std::string line;
    while (std::getline(file, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.empty() || line[0] == '#') {
            continue;
        }
        if (line == "[ENCRYPT]" || line == "[DECRYPT]") {
            current.direction =
                line == "[ENCRYPT]" ? CipherDirection::encrypt : CipherDirection::decrypt;
            continue;
        }
        const size_t equals = line.find(" = ");
        if (equals == std::string::npos) {
            throw std::runtime_error(path + ": unreadable line \"" + line + "\"");
        }
        const std::string name = line.substr(0, equals);
        const std::string value = line.substr(equals + 3);
        if (name == "COUNT") {
            current.count = value;
            fields = 0;
            continue;
        }
        std::string* field = name == "KEY"          ? &current.key
                             : name == "IV"         ? &current.vector
                             : name == "PLAINTEXT"  ? &current.plaintext
                             : name == "CIPHERTEXT" ? &current.ciphertext
                                                    : nullptr;
        if (field == nullptr) {
            throw std::runtime_error(path + ": unknown field \"" + name + "\"");
        }
        *field = from_hex(value);
        if (++fields == 4) {
            vectors.push_back(current);
        }
    }
    return vectors;
}

struct VectorFile {
    const char* name;
    size_t expected_count;  // encrypt and decrypt cases together
};

void PrintTo(const VectorFile& f, std::ostream* os) {
    *os << f.name;
}

class NistCfb128 : public testing::TestWithParam<VectorFile> {};

TEST_P(NistCfb128, EveryVectorOfTheFileMatches) {
    const auto vectors = read_rsp(std::string(KESTRUNE_TEST_DATA) + "/" + GetParam().name);
    ASSERT_EQ(vectors.size(), GetParam().expected_count);
    for (const auto& v : vectors) {
        const bool encrypting = v.direction == CipherDirection::encrypt;
        SCOPED_TRACE(std::string(encrypting ? "ENCRYPT" : "DECRYPT") + " COUNT = " + v.count);
        const std::string& input = encrypting ? v.plaintext : v.ciphertext;
        const std::string& expected = encrypting ? v.ciphertext : v.plaintext;
        EXPECT_EQ(aes_cfb128(v.key, v.vector, input, v.direction), expected);
    }
}

// The counts are those of the files as published; a parser that drops blocks fails here.
INSTANTIATE_TEST_SUITE_P(
    Files, NistCfb128,
    testing::Values(VectorFile{"nist_cavp_aes_cfb128/CFB128GFSbox128.rsp", 14},
                    VectorFile{"nist_cavp_aes_cfb128/CFB128GFSbox192.rsp", 12},
                    VectorFile{"nist_cavp_aes_cfb128/CFB128GFSbox256.rsp", 10},
                    VectorFile{"nist_cavp_aes_cfb128/CFB128KeySbox128.rsp", 42},
                    VectorFile{"nist_cavp_aes_cfb128/CFB128KeySbox192.rsp", 48},
                    VectorFile{"nist_cavp_aes_cfb128/CFB128KeySbox256.rsp", 32},
                    VectorFile{"nist_cavp_aes_cfb128/CFB128VarKey128.rsp", 256},
                    VectorFile{"nist_cavp_aes_cfb128/CFB128VarKey192.rsp", 384},
                    VectorFile{"nist_cavp_aes_cfb128/CFB128VarKey256.rsp", 512},
                    VectorFile{"nist_cavp_aes_cfb128/CFB128VarTxt128.rsp", 256},
                    VectorFile{"nist_cavp_aes_cfb128/CFB128VarTxt192.rsp", 256},
                    VectorFile{"nist_cavp_aes_cfb128/CFB128VarTxt256.rsp", 256},
                    VectorFile{"nist_cavp_aes_cfb128/CFB128MMT128.rsp", 20},
                    VectorFile{"nist_cavp_aes_cfb128/CFB128MMT192.rsp", 20},
                    VectorFile{"nist_cavp_aes_cfb128/CFB128MMT256.rsp", 20},
                    VectorFile{"sp800_38a_cfb128.rsp", 3}),
    [](const testing::TestParamInfo<VectorFile>& info) {
        std::string name = info.param.name;
        name = name.substr(name.rfind('/') + 1);
        return name.substr(0, name.find('.'));
    });

}  // namespace
}  // namespace sealwright
