#include "Docweave/text_form.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace docweave {

// Shortest round-trip digits, laid out fixed for exponents -4..15 and in scientific notation
// otherwise, with ".0" on whole numbers: how the calling scripts print a floating-point number.
TextForm::TextForm(double value) {
    if (std::isnan(value)) {
        text_ = "nan";
        return;
    }
    if (std::isinf(value)) {
        text_ = value < 0 ? "-inf" : "inf";
        return;
    }
    char buffer[64];
    const auto end =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific).ptr;
    const std::string_view scientific(buffer, end - buffer);  // "-1.2345e+02"
    const auto e = scientific.find('e');
    std::string_view mantissa = scientific.substr(0, e);
    const int exponent = std::atoi(std::string(scientific.substr(e + 1)).c_str());
    std::string sign;
    if (mantissa.front() == '-') {
        sign = "-";
        mantissa.remove_prefix(1);
    }
    std::string digits;
    for (char c : mantissa) {
        if (c != '.') {
            digits += c;
        }
    }
    if (exponent < -4 || exponent >= 16) {
        std::string out = sign + digits.substr(0, 1);
        if (digits.size() > 1) {
            out += "." + digits.substr(1);
        }
        const std::string magnitude = std::to_string(std::abs(exponent));
        out += exponent < 0 ? "e-" : "e+";
        out += magnitude.size() < 2 ? "0" + magnitude : magnitude;
        text_ = out;
        return;
    }
    std::string whole, fraction;
    if (exponent < 0) {
        whole = "0";
        fraction = std::string(-exponent - 1, '0') + digits;
    } else if (static_cast<std::size_t>(exponent) + 1 >= digits.size()) {
        whole = digits + std::string(exponent + 1 - digits.size(), '0');
    } else {
        whole = digits.substr(0, exponent + 1);
        fraction = digits.substr(exponent + 1);
    }
    text_ = sign + whole + "." + (fraction.empty() ? "0" : fraction);
}

}  // namespace docweave
