// Sealwright: RSA-2048 key pairs, RSA-OAEP-SHA-256 tokens and AES-CFB128 tokens, on OpenSSL 3.
//
// Token formats, which other programs store and exchange:
//   RSA token  standard Base64 (RFC 4648 section 4, "=" padded) of the RSA-OAEP ciphertext made
//              with SHA-256, MGF1-SHA-256 and the empty label: 344 characters for a 2048-bit key.
//   AES token  URL-safe Base64 (RFC 4648 section 5, "=" padded) of the 16-byte initialisation
//              vector (24 characters ending in "=="), then "$", then URL-safe Base64 of the
//              AES-CFB128 ciphertext, which is exactly as long as the plain text (no padding, no
//              integrity tag). The empty text gives the 24 vector characters and "$".
// Tokens are decoded strictly (Sealwright/base64.h): the right alphabet only, no white space,
// padding and padding bits checked, exactly one "$" in an AES token.
//
// Values: keys are byte strings. A private key is unencrypted PEM of an RSA private key
// ("-----BEGIN PRIVATE KEY-----", PKCS #8), a public key PEM SubjectPublicKeyInfo
// ("-----BEGIN PUBLIC KEY-----"), an AES key 16, 24 or 32 raw bytes (the length picks AES-128,
// -192 or -256). Plain texts are UTF-8 and must be valid UTF-8 both ways.
//
// Errors: std::invalid_argument for input a call cannot use (AES key length, PEM that does not
// load, RSA plain text over the OAEP limit of 190 bytes for a 2048-bit key, malformed token, text
// or decrypted bytes that are not UTF-8); std::runtime_error when an RSA token does not decrypt
// (one message for every cause) or the provider fails. No partial result is ever returned, and
// no message contains a key or a plain text.
//
// Thread rule: a Sealwright holds no state; any number of calls may run at once on one instance
// or several.
#pragma once

#include <gmpxx.h>

#include <concepts>
#include <iosfwd>
#include <string>
#include <string_view>
#include <type_traits>

namespace sealwright {

// A new RSA key pair as PEM texts. The caller owns both; the private key is a secret.
struct KeyPair {
    std::string private_key;  // PKCS #8, unencrypted
    std::string public_key;   // SubjectPublicKeyInfo
};

// Integer types `encryption` takes as numbers: every integral type but bool and the character
// types, whose values are letters rather than numbers.
template <typename T>
concept PlainInteger = std::integral<T> && !std::same_as<T, bool> && !std::same_as<T, char> &&
                       !std::same_as<T, wchar_t> && !std::same_as<T, char8_t> &&
                       !std::same_as<T, char16_t> && !std::same_as<T, char32_t>;

// bool and the character types: refused by `encryption`, which would otherwise read true as 1
// and 'a' as 97.
template <typename T>
concept NotANumber = std::integral<T> && !PlainInteger<T>;

class Sealwright {
  public:
    // The newest provider version this library was checked against.
    static constexpr std::string_view kMaximumProviderVersion = "42.0.3";

    // Checks OpenSSL's own version text (check_provider_version) and prints the warning, if
    // any, on standard output. Throws std::invalid_argument when the version text cannot be
    // compared with kMaximumProviderVersion.
    Sealwright();
    // The same check, with the warning written to `warnings` (the command-line tool sends it
    // to standard error, because its standard output carries the result).
    explicit Sealwright(std::ostream& warnings);

    // Compares `provider_version` with kMaximumProviderVersion (version_comparison) and, when it
    // is later, writes one warning line to `out`. Throws std::invalid_argument when the two
    // texts have different numbers of "."-separated parts or a part is not a whole number.
    static void check_provider_version(std::string_view provider_version, std::ostream& out);

    // A fresh RSA key pair: 2048-bit modulus, public exponent 65537.
    KeyPair generate_key_pair() const;

    // The RSA token of `plaintext` (UTF-8, at most 190 bytes for a 2048-bit key) under the PEM
    // public key `public_key`. A new random OAEP seed each call: tokens differ every time.
    std::string SHA256_public_key_encryption(std::string_view public_key,
                                             std::string_view plaintext) const;
    // The plain text inside the RSA token `encrypted_message`, with the PEM private key.
    std::string SHA256_private_key_decrypt(std::string_view private_key,
                                           std::string_view encrypted_message) const;

    // The AES token of `plaintext` under `key`, with a fresh random vector each call.
    std::string AES_encryption(std::string_view key, std::string_view plaintext) const;
    // The plain text inside the AES token `ciphertext`. A wrong key or an altered token gives
    // wrong text or the not-UTF-8 error: AES tokens carry no integrity check.
    std::string AES_decrypt(std::string_view key, std::string_view ciphertext) const;

    // AES_encryption of a text, or of a number's decimal text ("-42").
    std::string encryption(std::string_view key, std::string_view message) const;
    std::string encryption(std::string_view key, const mpz_class& message) const;
    template <PlainInteger T>
    std::string encryption(std::string_view key, T message) const {
        return encryption(key, std::string_view(std::to_string(message)));
    }
    template <NotANumber T>
    std::string encryption(std::string_view key, T message) const = delete;

    // AES_decrypt(key, SHA256_private_key_decrypt(private_key, message)): `message` is an RSA
    // token whose plain text is an AES token (which fits when the AES plain text has at most
    // 123 bytes).
    std::string decrypt(std::string_view key, std::string_view private_key,
                        std::string_view message) const;
};

}  // namespace sealwright
