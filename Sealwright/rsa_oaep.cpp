#include "Sealwright/rsa_oaep.h"

#include "Sealwright/provider.h"
#include "Sealwright/secret.h"

#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <stdexcept>

namespace sealwright {
namespace {

constexpr size_t kSha256Size = 32;

using BignumHandle = std::unique_ptr<BIGNUM, ProviderDeleter<BIGNUM, BN_free>>;

const auto* as_bytes(std::string_view text) {
    return reinterpret_cast<const unsigned char*>(text.data());
}

// Refuses every passphrase request, so an encrypted key fails instead of prompting.
int refuse_passphrase(char*, int, int, void*) {
    return -1;
}

std::string reason_suffix() {
    const std::string reason = take_provider_reason();
    return reason.empty() ? "" : " (OpenSSL: " + reason + ")";
}

void require_rsa(const EVP_PKEY* key, const char* which) {
    if (!EVP_PKEY_is_a(key, "RSA")) {
        throw std::invalid_argument(std::string(which) + " is not an RSA key (it is " +
                                    EVP_PKEY_get0_type_name(key) + ")");
    }
}

PkeyHandle load_public_key(std::string_view pem) {
    const BioHandle bio = open_memory_reader(pem);
    PkeyHandle key(PEM_read_bio_PUBKEY(bio.get(), nullptr, refuse_passphrase, nullptr));
    if (!key) {
        throw std::invalid_argument(
            "public key does not load: expected the PEM text of an RSA public key "
            "(\"-----BEGIN PUBLIC KEY-----\", SubjectPublicKeyInfo)" +
            reason_suffix());
    }
    require_rsa(key.get(), "public key");
    return key;
}

PkeyHandle load_private_key(std::string_view pem) {
    const BioHandle bio = open_memory_reader(pem);
    PkeyHandle key(PEM_read_bio_PrivateKey(bio.get(), nullptr, refuse_passphrase, nullptr));
    if (!key) {
        throw std::invalid_argument(
            "private key does not load: expected the unencrypted PEM text of an RSA private "
            "key (\"-----BEGIN PRIVATE KEY-----\", PKCS #8)" +
            reason_suffix());
    }
    require_rsa(key.get(), "private key");
    return key;
}

// A context for `key` set up for OAEP with SHA-256 and MGF1-SHA-256 (and, by default, the
// empty label). `init` is EVP_PKEY_encrypt_init or EVP_PKEY_decrypt_init.
PkeyContextHandle oaep_context(EVP_PKEY* key, int (*init)(EVP_PKEY_CTX*)) {
    PkeyContextHandle context(EVP_PKEY_CTX_new_from_pkey(nullptr, key, nullptr));
    if (!context || init(context.get()) != 1 ||
        EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_PKCS1_OAEP_PADDING) != 1 ||
        EVP_PKEY_CTX_set_rsa_oaep_md(context.get(), EVP_sha256()) != 1 ||
        EVP_PKEY_CTX_set_rsa_mgf1_md(context.get(), EVP_sha256()) != 1) {
        throw_provider_error("cannot set up RSA-OAEP-SHA-256");
    }
    return context;
}

std::string write_pem(int (*write)(BIO*, const EVP_PKEY*), const EVP_PKEY* key, BIO* bio) {
    if (write(bio, key) != 1) {
        throw_provider_error("cannot write the key as PEM");
    }
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    return std::string(data, static_cast<size_t>(size));
}

int write_private_pkcs8(BIO* bio, const EVP_PKEY* key) {
    return PEM_write_bio_PKCS8PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
}

}  // namespace

KeyPair generate_rsa_key_pair() {
    PkeyContextHandle context(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
    BignumHandle exponent(BN_new());
    if (!context || !exponent || BN_set_word(exponent.get(), kRsaPublicExponent) != 1 ||
        EVP_PKEY_keygen_init(context.get()) != 1 ||
        EVP_PKEY_CTX_set_rsa_keygen_bits(context.get(), kRsaModulusBits) != 1 ||
        EVP_PKEY_CTX_set1_rsa_keygen_pubexp(context.get(), exponent.get()) != 1) {
        throw_provider_error("cannot set up RSA key generation");
    }
    EVP_PKEY* raw = nullptr;
    if (EVP_PKEY_keygen(context.get(), &raw) != 1) {
        throw_provider_error("RSA key generation failed");
    }
    const PkeyHandle key(raw);

    // The private PEM goes through the secure heap's memory BIO, which wipes it when freed.
    BioHandle private_bio(BIO_new(BIO_s_secmem()));
    BioHandle public_bio(BIO_new(BIO_s_mem()));
    if (!private_bio || !public_bio) {
        throw_provider_error("cannot open memory buffers for the new keys");
    }
    KeyPair pair;
    pair.private_key = write_pem(write_private_pkcs8, key.get(), private_bio.get());
    pair.public_key = write_pem(PEM_write_bio_PUBKEY, key.get(), public_bio.get());
    return pair;
}

std::string rsa_oaep_encrypt(std::string_view public_pem, std::string_view message) {
    const PkeyHandle key = load_public_key(public_pem);
    const size_t modulus_bytes = static_cast<size_t>(EVP_PKEY_get_size(key.get()));
    const size_t limit =
        modulus_bytes > 2 * kSha256Size + 2 ? modulus_bytes - 2 * kSha256Size - 2 : 0;
    if (message.size() > limit) {
        throw std::invalid_argument("plain text is " + std::to_string(message.size()) +
                                    " bytes of UTF-8; RSA-OAEP-SHA-256 with this " +
                                    std::to_string(EVP_PKEY_get_bits(key.get())) +
                                    "-bit key takes at most " + std::to_string(limit));
    }
    const PkeyContextHandle context = oaep_context(key.get(), EVP_PKEY_encrypt_init);
    size_t size = modulus_bytes;
    std::string ciphertext(size, '\0');
    if (EVP_PKEY_encrypt(context.get(), reinterpret_cast<unsigned char*>(ciphertext.data()), &size,
                         as_bytes(message), message.size()) != 1) {
        throw_provider_error("RSA-OAEP encryption failed");
    }
    ciphertext.resize(size);
    return ciphertext;
}

std::string rsa_oaep_decrypt(std::string_view private_pem, std::string_view ciphertext) {
    const PkeyHandle key = load_private_key(private_pem);
    const PkeyContextHandle context = oaep_context(key.get(), EVP_PKEY_decrypt_init);
    size_t size = static_cast<size_t>(EVP_PKEY_get_size(key.get()));
    SecretBytes message(size);
    if (EVP_PKEY_decrypt(context.get(), message.bytes(), &size, as_bytes(ciphertext),
                         ciphertext.size()) != 1) {
        // One message whatever went wrong: telling padding faults apart helps attackers.
        ERR_clear_error();
        throw std::runtime_error(
            "RSA token does not decrypt with this private key (wrong key, altered token, or a "
            "token made with other RSA-OAEP settings)");
    }
    message.shrink_to(size);
    return message.release();
}

}  // namespace sealwright
