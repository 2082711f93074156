// Little-endian field access for zip records: a bounds-checked reader over a byte view and
// appenders for building records. Private to the package layer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace docweave {

// Reads fields from `bytes` starting at a position. Every read past the end throws Overrun,
// so a hostile length can never make it read outside the view.
class ByteReader {
  public:
    struct Overrun {};

    ByteReader(std::string_view bytes, std::uint64_t position)
        : bytes_(bytes), position_(position <= bytes.size() ? position : bytes.size()) {
        if (position > bytes.size()) {
            throw Overrun{};
        }
    }

    std::size_t position() const { return position_; }
    std::size_t remaining() const { return bytes_.size() - position_; }

    std::string_view take(std::uint64_t count) {
        if (count > remaining()) {
            throw Overrun{};
        }
        const std::string_view field = bytes_.substr(position_, count);
        position_ += count;
        return field;
    }
    void skip(std::uint64_t count) { take(count); }
    std::uint16_t u16() { return static_cast<std::uint16_t>(little_endian(take(2))); }
    std::uint32_t u32() { return static_cast<std::uint32_t>(little_endian(take(4))); }
    std::uint64_t u64() { return little_endian(take(8)); }

  private:
    static std::uint64_t little_endian(std::string_view field) {
        std::uint64_t value = 0;
        for (std::size_t i = field.size(); i-- > 0;) {
            value = (value << 8) | static_cast<unsigned char>(field[i]);
        }
        return value;
    }

    std::string_view bytes_;
    std::size_t position_;
};

inline void append_u16(std::string& out, std::uint16_t value) {
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>(value >> 8));
}

inline void append_u32(std::string& out, std::uint32_t value) {
    append_u16(out, static_cast<std::uint16_t>(value & 0xFFFF));
    append_u16(out, static_cast<std::uint16_t>(value >> 16));
}

}  // namespace docweave
