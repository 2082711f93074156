// Fuzzes Sealwright::AES_decrypt on arbitrary tokens.
//
// Input layout: the first byte picks the key (below 240: a 16-, 24- or 32-byte key, the prefix of
// kKey; 240 and above: a key of 0 to 15 bytes, which must be refused), the rest is the token. The
// seeds are tokens made under kKey, so the fuzzer starts from tokens that decrypt.
//
// Only the documented errors are expected (std::invalid_argument for a token, key or text the
// call cannot use); anything else escaping is a finding. A token that decrypts must give back
// the same text when that text is encrypted and decrypted again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "Sealwright/sealwright.h"

namespace {

constexpr std::string_view kKey = "0123456789abcdefghijklmnopqrstuv";

const sealwright::Sealwright& sealwright_instance() {
    static const sealwright::Sealwright instance(std::cerr);
    return instance;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::size_t choice = data[0];
    static constexpr std::size_t kLengths[] = {16, 24, 32};
    const std::size_t key_length = choice < 240 ? kLengths[choice % 3] : choice - 240;
    const std::string_view key = kKey.substr(0, key_length);
    const std::string_view token(reinterpret_cast<const char*>(data + 1), size - 1);
    const auto& s = sealwright_instance();
    std::string plain;
    try {
        plain = s.AES_decrypt(key, token);
    } catch (const std::invalid_argument&) {
        return 0;
    }
    if (key_length != 16 && key_length != 24 && key_length != 32) {
        std::abort();  // a key of another length was accepted
    }
    if (s.AES_decrypt(key, s.AES_encryption(key, plain)) != plain) {
        std::abort();
    }
    return 0;
}
