// AES in CFB mode with 128-bit feedback (full-block CFB, NIST SP 800-38A section 6.3) on raw
// bytes: the cipher under the AES tokens, kept apart so published vectors can drive it.
#pragma once

#include <string>
#include <string_view>

namespace sealwright {

constexpr size_t kAesVectorSize = 16;

enum class CipherDirection { encrypt, decrypt };

// Throws std::invalid_argument unless `key` is 16, 24 or 32 bytes long. The message gives the
// length only.
void check_aes_key(std::string_view key);

// Encrypts or decrypts `input` under `key` with the 16-byte vector `vector`; the output is as
// long as the input (the cipher's update output followed by its finalisation output).
// Throws std::invalid_argument for a bad key or vector length, std::runtime_error if the
// provider fails.
std::string aes_cfb128(std::string_view key, std::string_view vector, std::string_view input,
                       CipherDirection direction);

// A fresh vector from OpenSSL's cryptographically secure generator (seeded by the OS).
std::string fresh_aes_vector();

}  // namespace sealwright
