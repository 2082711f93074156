// Byte buffers that hold key material or plain text and are wiped when they go away.
#pragma once

#include <openssl/crypto.h>

#include <string>
#include <utility>

namespace sealwright {

// Owns a byte string and overwrites all of its storage with OPENSSL_cleanse on destruction.
// release() hands the bytes to the caller, who then owns (and wipes, or not) them.
// Not copyable: a copy would be a second, unwiped place for the secret.
class SecretBytes {
  public:
    explicit SecretBytes(size_t size) : bytes_(size, '\0') {}
    explicit SecretBytes(std::string bytes) : bytes_(std::move(bytes)) {}
    SecretBytes(const SecretBytes&) = delete;
    SecretBytes& operator=(const SecretBytes&) = delete;
    ~SecretBytes() { wipe(); }

    char* data() { return bytes_.data(); }
    unsigned char* bytes() { return reinterpret_cast<unsigned char*>(bytes_.data()); }
    size_t size() const { return bytes_.size(); }
    std::string_view view() const { return bytes_; }

    // Shortens to `size` bytes (never reallocates; the cut-off tail is wiped at destruction).
    void shrink_to(size_t size) { bytes_.resize(size); }
    std::string release() { return std::exchange(bytes_, std::string()); }

  private:
    void wipe() {
        bytes_.resize(bytes_.capacity());  // within capacity: no reallocation, whole buffer
        OPENSSL_cleanse(bytes_.data(), bytes_.size());
    }

    std::string bytes_;
};

}  // namespace sealwright
