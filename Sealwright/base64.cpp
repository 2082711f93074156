#include "Sealwright/base64.h"

#include <array>
#include <cstdint>
#include <stdexcept>

namespace sealwright {
namespace {

constexpr std::string_view kStandard =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::string_view kUrlSafe =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

constexpr std::string_view letters(Base64Alphabet alphabet) {
    return alphabet == Base64Alphabet::standard ? kStandard : kUrlSafe;
}

// Character -> 6-bit value, or -1 for characters outside the alphabet.
using DecodeTable = std::array<int8_t, 256>;

constexpr DecodeTable make_decode_table(std::string_view alphabet) {
    DecodeTable table{};
    table.fill(-1);
    for (size_t i = 0; i < alphabet.size(); ++i) {
        table[static_cast<unsigned char>(alphabet[i])] = static_cast<int8_t>(i);
    }
    return table;
}

constexpr DecodeTable kStandardTable = make_decode_table(kStandard);
constexpr DecodeTable kUrlSafeTable = make_decode_table(kUrlSafe);

[[noreturn]] void fail(std::string_view what, const std::string& problem) {
    throw std::invalid_argument("bad Base64 in " + std::string(what) + ": " + problem);
}

}  // namespace

std::string encode_base64(std::string_view bytes, Base64Alphabet alphabet) {
    const std::string_view table = letters(alphabet);
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const uint32_t group = static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << 16 |
                               static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + 1]))
                                   << 8 |
                               static_cast<unsigned char>(bytes[i + 2]);
        text.push_back(table[group >> 18]);
        text.push_back(table[(group >> 12) & 63]);
        text.push_back(table[(group >> 6) & 63]);
        text.push_back(table[group & 63]);
    }
    const size_t rest = bytes.size() - i;
    if (rest > 0) {
        uint32_t group = static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << 16;
        if (rest == 2) {
            group |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
        }
        text.push_back(table[group >> 18]);
        text.push_back(table[(group >> 12) & 63]);
        text.push_back(rest == 2 ? table[(group >> 6) & 63] : '=');
        text.push_back('=');
    }
    return text;
}

std::string decode_base64(std::string_view text, Base64Alphabet alphabet, std::string_view what) {
    const DecodeTable& table =
        alphabet == Base64Alphabet::standard ? kStandardTable : kUrlSafeTable;
    const char* name = alphabet == Base64Alphabet::standard ? "standard" : "URL-safe";
    if (text.size() % 4 != 0) {
        fail(what, "length " + std::to_string(text.size()) + " is not a multiple of 4");
    }
    size_t padding = 0;
    if (!text.empty() && text.back() == '=') {
        padding = text[text.size() - 2] == '=' ? 2 : 1;
    }
    const size_t data_length = text.size() - padding;

    std::string bytes;
    bytes.reserve(text.size() / 4 * 3);
    uint32_t group = 0;
    for (size_t i = 0; i < data_length; ++i) {
        const int value = table[static_cast<unsigned char>(text[i])];
        if (value < 0) {
            fail(what, text[i] == '='
                           ? "\"=\" padding at position " + std::to_string(i) + " before the end"
                           : "character at position " + std::to_string(i) + " is not in the " +
                                 name + " alphabet");
        }
        group = group << 6 | static_cast<uint32_t>(value);
        if (i % 4 == 3) {
            bytes.push_back(static_cast<char>(group >> 16));
            bytes.push_back(static_cast<char>(group >> 8));
            bytes.push_back(static_cast<char>(group));
            group = 0;
        }
    }
    if (padding == 1) {  // three characters carry two bytes and 2 unused bits
        if ((group & 0x3) != 0) {
            fail(what, "the bits before the \"=\" padding are not zero");
        }
        bytes.push_back(static_cast<char>(group >> 10));
        bytes.push_back(static_cast<char>(group >> 2));
    } else if (padding == 2) {  // two characters carry one byte and 4 unused bits
        if ((group & 0xF) != 0) {
            fail(what, "the bits before the \"=\" padding are not zero");
        }
        bytes.push_back(static_cast<char>(group >> 4));
    }
    return bytes;
}

}  // namespace sealwright
