#include "Sealwright/sealwright.h"

#include "Sealwright/aes_cfb.h"
#include "Sealwright/base64.h"
#include "Sealwright/rsa_oaep.h"
#include "Sealwright/secret.h"
#include "Sealwright/version_check.h"
#include "common/utf8_check.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <iostream>
#include <stdexcept>

namespace sealwright {
namespace {

void require_utf8_plaintext(std::string_view plaintext) {
    if (!kestrune::is_valid_utf8(plaintext)) {
        throw std::invalid_argument("plain text is not valid UTF-8");
    }
}

// Hands decrypted bytes to the caller only when they are text; otherwise wipes them and fails.
std::string utf8_result(SecretBytes decrypted, const char* hint) {
    if (!kestrune::is_valid_utf8(decrypted.view())) {
        throw std::invalid_argument(std::string("decrypted bytes are not valid UTF-8") + hint);
    }
    return decrypted.release();
}

}  // namespace

Sealwright::Sealwright() : Sealwright(std::cout) {}

Sealwright::Sealwright(std::ostream& warnings) {
    check_provider_version(OpenSSL_version(OPENSSL_VERSION_STRING), warnings);
}

void Sealwright::check_provider_version(std::string_view provider_version, std::ostream& out) {
    if (version_comparison(provider_version, kMaximumProviderVersion)) {
        out << "請注意cryptography的版本最多支援至42.0.3，超過的話會無法正常執行，"
               "目前cryptography的版本是 --> "
            << ' ' << provider_version << std::endl;
    }
}

KeyPair Sealwright::generate_key_pair() const {
    return generate_rsa_key_pair();
}

std::string Sealwright::SHA256_public_key_encryption(std::string_view public_key,
                                                     std::string_view plaintext) const {
    require_utf8_plaintext(plaintext);
    return encode_base64(rsa_oaep_encrypt(public_key, plaintext), Base64Alphabet::standard);
}

std::string Sealwright::SHA256_private_key_decrypt(std::string_view private_key,
                                                   std::string_view encrypted_message) const {
    const std::string ciphertext =
        decode_base64(encrypted_message, Base64Alphabet::standard, "the RSA token");
    return utf8_result(SecretBytes(rsa_oaep_decrypt(private_key, ciphertext)),
                       " (the RSA token holds binary data, not text)");
}

std::string Sealwright::AES_encryption(std::string_view key, std::string_view plaintext) const {
    check_aes_key(key);
    require_utf8_plaintext(plaintext);
    const std::string vector = fresh_aes_vector();
    const std::string ciphertext = aes_cfb128(key, vector, plaintext, CipherDirection::encrypt);
    return encode_base64(vector, Base64Alphabet::url_safe) + "$" +
           encode_base64(ciphertext, Base64Alphabet::url_safe);
}

std::string Sealwright::AES_decrypt(std::string_view key, std::string_view ciphertext) const {
    check_aes_key(key);
    const size_t dollar = ciphertext.find('$');
    const size_t dollars =
        static_cast<size_t>(std::count(ciphertext.begin(), ciphertext.end(), '$'));
    if (dollars != 1) {
        throw std::invalid_argument(
            "AES token must contain exactly one \"$\" between vector and ciphertext; this one "
            "contains " +
            std::to_string(dollars));
    }
    const std::string vector = decode_base64(ciphertext.substr(0, dollar), Base64Alphabet::url_safe,
                                             "the AES token's vector");
    if (vector.size() != kAesVectorSize) {
        throw std::invalid_argument("AES token's vector must be 16 bytes; it decodes to " +
                                    std::to_string(vector.size()));
    }
    const std::string body = decode_base64(ciphertext.substr(dollar + 1), Base64Alphabet::url_safe,
                                           "the AES token's ciphertext");
    return utf8_result(SecretBytes(aes_cfb128(key, vector, body, CipherDirection::decrypt)),
                       " (wrong key or altered token)");
}

std::string Sealwright::encryption(std::string_view key, std::string_view message) const {
    return AES_encryption(key, message);
}

std::string Sealwright::encryption(std::string_view key, const mpz_class& message) const {
    return AES_encryption(key, message.get_str(10));
}

std::string Sealwright::decrypt(std::string_view key, std::string_view private_key,
                                std::string_view message) const {
    return AES_decrypt(key, SHA256_private_key_decrypt(private_key, message));
}

}  // namespace sealwright
