// RSA on raw bytes: key-pair generation, PEM loading and OAEP with SHA-256, MGF1-SHA-256 and
// the empty label. The tokens are built on this; published vectors drive it directly.
#pragma once

#include "Sealwright/sealwright.h"

#include <string>
#include <string_view>

namespace sealwright {

constexpr int kRsaModulusBits = 2048;
constexpr unsigned long kRsaPublicExponent = 65537;

// A new key pair as PEM: PKCS #8 unencrypted private key, SubjectPublicKeyInfo public key.
KeyPair generate_rsa_key_pair();

// Encrypts `message` with RSA-OAEP under the PEM public key `public_pem`.
// Throws std::invalid_argument when the PEM does not load or is not an RSA key, or when
// `message` is longer than the key allows (modulus bytes - 66: 190 for 2048 bits).
std::string rsa_oaep_encrypt(std::string_view public_pem, std::string_view message);

// Decrypts `ciphertext` with RSA-OAEP under the unencrypted PEM private key `private_pem`.
// Throws std::invalid_argument when the PEM does not load (a password-protected key does not:
// nothing ever prompts), and std::runtime_error with one message for every reason a ciphertext
// fails (length, range, padding, label), so callers cannot tell padding faults apart.
std::string rsa_oaep_decrypt(std::string_view private_pem, std::string_view ciphertext);

}  // namespace sealwright
