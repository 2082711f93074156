// Fuzzes kestrune::read_whole_number on arbitrary bytes.
//
// Beyond "no crash", two checks: every value read must read back the same from its decimal text,
// and for plain ASCII input the result must match a reader written from the rule in
// whole_number.h (ASCII blanks around, optional sign, ASCII digits with single underscores
// between digits).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include <gmpxx.h>

#include "common/whole_number.h"

namespace {

bool is_ascii_blank(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// The rule restricted to ASCII input, written independently of the library's reader.
std::optional<mpz_class> read_ascii(std::string_view text) {
    while (!text.empty() && is_ascii_blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && is_ascii_blank(text.back())) {
        text.remove_suffix(1);
    }
    std::string number;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        if (text.front() == '-') {
            number += '-';
        }
        text.remove_prefix(1);
    }
    if (text.empty()) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (is_digit(text[i])) {
            number += text[i];
        } else if (text[i] != '_' || i == 0 || i + 1 == text.size() || !is_digit(text[i - 1]) ||
                   !is_digit(text[i + 1])) {
            return std::nullopt;
        }
    }
    return mpz_class(number, 10);
}

bool is_ascii(std::string_view text) {
    for (unsigned char c : text) {
        if (c >= 0x80) {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto value = kestrune::read_whole_number(text);
    if (value) {
        const auto again = kestrune::read_whole_number(value->get_str());
        if (!again || *again != *value) {
            std::abort();
        }
    }
    if (is_ascii(text) && read_ascii(text) != value) {
        std::abort();
    }
    return 0;
}
