#include "Sealwright/provider.h"

#include <openssl/err.h>

#include <climits>
#include <stdexcept>

namespace sealwright {

std::string take_provider_reason() {
    const unsigned long code = ERR_peek_last_error();
    std::string reason;
    if (code != 0) {
        const char* text = ERR_reason_error_string(code);
        reason = text != nullptr ? text : "error " + std::to_string(ERR_GET_REASON(code));
    }
    ERR_clear_error();
    return reason;
}

void throw_provider_error(std::string_view what) {
    const std::string reason = take_provider_reason();
    throw std::runtime_error(std::string(what) +
                             (reason.empty() ? "" : " (OpenSSL: " + reason + ")"));
}

BioHandle open_memory_reader(std::string_view bytes) {
    if (bytes.size() > static_cast<size_t>(INT_MAX)) {
        throw std::invalid_argument("key text is too large to be a key");
    }
    BioHandle bio(BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size())));
    if (!bio) {
        throw_provider_error("cannot open a memory buffer for the key");
    }
    return bio;
}

}  // namespace sealwright
