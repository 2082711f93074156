// Lengths of the document layer, kept in English Metric Units (EMU) like DrawingML does.
//
// One inch is 914400 EMU, one point 12700, one centimetre 360000, one twip (a twentieth of a
// point, WordprocessingML's unit for indents, spacing and widths) 635. Building a length from a
// floating-point number rounds to the nearest EMU; reading it in twips or half-points (font
// sizes) rounds to the nearest whole unit, since the markup stores whole numbers only.
// A Length is a value type; copy it freely.
#pragma once

#include <cmath>
#include <compare>
#include <cstdint>

namespace docweave::wordml {

class Length {
  public:
    static constexpr std::int64_t kEmuPerInch = 914400;
    static constexpr std::int64_t kEmuPerPoint = 12700;
    static constexpr std::int64_t kEmuPerCm = 360000;
    static constexpr std::int64_t kEmuPerTwip = 635;

    constexpr Length() = default;

    static constexpr Length emu(std::int64_t value) { return Length(value); }
    static Length pt(double points) { return Length(std::llround(points * kEmuPerPoint)); }
    static Length cm(double centimetres) { return Length(std::llround(centimetres * kEmuPerCm)); }
    static Length inches(double value) { return Length(std::llround(value * kEmuPerInch)); }
    static constexpr Length twips(std::int64_t value) { return Length(value * kEmuPerTwip); }

    constexpr std::int64_t emu() const { return emu_; }
    double pt() const { return static_cast<double>(emu_) / kEmuPerPoint; }
    double cm() const { return static_cast<double>(emu_) / kEmuPerCm; }
    double inches() const { return static_cast<double>(emu_) / kEmuPerInch; }
    // Nearest whole twip (a twentieth of a point).
    std::int64_t to_twips() const { return std::llround(static_cast<double>(emu_) / kEmuPerTwip); }
    // Nearest whole half-point: the unit of w:sz.
    std::int64_t to_half_points() const {
        return std::llround(static_cast<double>(emu_) * 2 / kEmuPerPoint);
    }

    constexpr auto operator<=>(const Length&) const = default;

  private:
    constexpr explicit Length(std::int64_t value) : emu_(value) {}
    std::int64_t emu_ = 0;
};

}  // namespace docweave::wordml
