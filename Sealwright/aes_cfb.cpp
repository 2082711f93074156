#include "Sealwright/aes_cfb.h"

#include "Sealwright/provider.h"
#include "Sealwright/secret.h"

#include <openssl/rand.h>

#include <algorithm>
#include <climits>
#include <stdexcept>

namespace sealwright {
namespace {

const EVP_CIPHER* cfb128_cipher(size_t key_size) {
    switch (key_size) {
        case 16:
            return EVP_aes_128_cfb128();
        case 24:
            return EVP_aes_192_cfb128();
        case 32:
            return EVP_aes_256_cfb128();
        default:
            return nullptr;
    }
}

const auto* as_bytes(std::string_view text) {
    return reinterpret_cast<const unsigned char*>(text.data());
}

}  // namespace

void check_aes_key(std::string_view key) {
    if (cfb128_cipher(key.size()) == nullptr) {
        throw std::invalid_argument(
            "AES key must be 16, 24 or 32 bytes long (AES-128, AES-192 or AES-256); this key "
            "is " +
            std::to_string(key.size()) + " bytes long");
    }
}

std::string aes_cfb128(std::string_view key, std::string_view vector, std::string_view input,
                       CipherDirection direction) {
    check_aes_key(key);
    if (vector.size() != kAesVectorSize) {
        throw std::invalid_argument("AES-CFB vector must be 16 bytes long; this one is " +
                                    std::to_string(vector.size()));
    }
    CipherContextHandle context(EVP_CIPHER_CTX_new());
    if (!context ||
        EVP_CipherInit_ex(context.get(), cfb128_cipher(key.size()), nullptr, as_bytes(key),
                          as_bytes(vector), direction == CipherDirection::encrypt ? 1 : 0) != 1) {
        throw_provider_error("cannot start AES-CFB128");
    }
    // The output may be plain text: build it in a wiped buffer and hand it out only when whole.
    SecretBytes output(input.size());
    size_t done = 0;
    while (done < input.size()) {  // the provider counts in int: feed at most 1 GiB at a time
        const size_t chunk = std::min<size_t>(input.size() - done, size_t{1} << 30);
        int written = 0;
        if (EVP_CipherUpdate(context.get(), output.bytes() + done, &written, as_bytes(input) + done,
                             static_cast<int>(chunk)) != 1) {
            throw_provider_error("AES-CFB128 failed");
        }
        done += static_cast<size_t>(written);
    }
    int final_written = 0;
    if (EVP_CipherFinal_ex(context.get(), output.bytes() + done, &final_written) != 1) {
        throw_provider_error("AES-CFB128 failed to finish");
    }
    output.shrink_to(done + static_cast<size_t>(final_written));
    return output.release();
}

std::string fresh_aes_vector() {
    std::string vector(kAesVectorSize, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(vector.data()),
                   static_cast<int>(vector.size())) != 1) {
        throw_provider_error("the secure random source gave no initialisation vector");
    }
    return vector;
}

}  // namespace sealwright
