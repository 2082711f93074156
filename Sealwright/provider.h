// The seam to OpenSSL: owning handles for its objects and the one funnel for its errors.
#pragma once

#include <openssl/bio.h>
#include <openssl/evp.h>

#include <memory>
#include <string>
#include <string_view>

namespace sealwright {

template <typename T, void (*Free)(T*)>
struct ProviderDeleter {
    void operator()(T* p) const { Free(p); }
};

using PkeyHandle = std::unique_ptr<EVP_PKEY, ProviderDeleter<EVP_PKEY, EVP_PKEY_free>>;
using PkeyContextHandle =
    std::unique_ptr<EVP_PKEY_CTX, ProviderDeleter<EVP_PKEY_CTX, EVP_PKEY_CTX_free>>;
using CipherContextHandle =
    std::unique_ptr<EVP_CIPHER_CTX, ProviderDeleter<EVP_CIPHER_CTX, EVP_CIPHER_CTX_free>>;
using BioHandle = std::unique_ptr<BIO, ProviderDeleter<BIO, BIO_free_all>>;

// The provider's reason for its latest failure ("unsupported", "no start line"), or "" when it
// recorded none, and clears this thread's error queue. Only OpenSSL's fixed reason texts are
// used, never its attached data, so no key bytes can slip into a message.
std::string take_provider_reason();

// Throws std::runtime_error("<what> (OpenSSL: <reason>)"), clearing the error queue.
[[noreturn]] void throw_provider_error(std::string_view what);

// A read-only memory BIO over `bytes`; `bytes` must outlive it. Throws on failure.
BioHandle open_memory_reader(std::string_view bytes);

}  // namespace sealwright
