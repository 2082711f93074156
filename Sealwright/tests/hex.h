// Hex texts as the published vectors write them.
#pragma once

#include <string>
#include <string_view>

namespace sealwright::testing_support {

// "0aff" -> bytes {0x0a, 0xff}; throws std::invalid_argument on odd length or a non-hex digit.
std::string from_hex(std::string_view hex);
// Bytes -> lower-case hex.
std::string to_hex(std::string_view bytes);

}  // namespace sealwright::testing_support
