// Fuzzes Sealwright::SHA256_private_key_decrypt on arbitrary tokens, under a fixed 2048-bit key
// kept for fuzzing only (fuzz/data/fuzz_only_private_key.pem; it protects nothing). The seeds
// include tokens made under that key, so the fuzzer starts from tokens that decrypt.
//
// Only the documented errors are expected: std::invalid_argument (malformed token, text that is
// not UTF-8) and std::runtime_error (a token that does not decrypt). Anything else escaping is a
// finding.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "Sealwright/sealwright.h"

namespace {

std::string read_key() {
    std::ifstream in(KESTRUNE_SOURCE_DIR "/fuzz/data/fuzz_only_private_key.pem");
    std::ostringstream text;
    text << in.rdbuf();
    if (!in || text.str().empty()) {
        std::abort();  // the fuzzer cannot run without its key
    }
    return text.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const sealwright::Sealwright sealwright(std::cerr);
    static const std::string key = read_key();
    const std::string_view token(reinterpret_cast<const char*>(data), size);
    try {
        (void)sealwright.SHA256_private_key_decrypt(key, token);
    } catch (const std::invalid_argument&) {
    } catch (const std::runtime_error&) {
    }
    return 0;
}
