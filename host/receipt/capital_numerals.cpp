#include "host/receipt/capital_numerals.h"

#include <array>
#include <string_view>

namespace kestrune::receipt {

namespace {

constexpr std::array<std::string_view, 10> kDigits = {"零", "壹", "貳", "參", "肆",
                                                      "伍", "陸", "柒", "捌", "玖"};
// Place words inside a group, for the thousands, hundreds, tens and units digit.
constexpr std::array<std::string_view, 4> kPlaces = {"仟", "佰", "拾", ""};
// Group words, for group 0 (units) upwards.
constexpr std::array<std::string_view, 12> kGroups = {"",   "萬", "億", "兆", "京", "垓",
                                                      "秭", "穰", "溝", "澗", "正", "載"};

// One group of four digits ("0305"), not all zero: "參佰零伍". Leading zeros are silent; an
// inner run of zeros becomes one 零.
std::string group_text(std::string_view four_digits) {
    std::string text;
    bool zero_pending = false;
    for (std::size_t i = 0; i < 4; ++i) {
        const int digit = four_digits[i] - '0';
        if (digit == 0) {
            zero_pending = !text.empty();
            continue;
        }
        if (zero_pending) {
            text += kDigits[0];
            zero_pending = false;
        }
        text += kDigits[digit];
        text += kPlaces[i];
    }
    return text;
}

}  // namespace

std::optional<std::string> capital_amount_text(const mpz_class& amount) {
    std::string digits = mpz_class(abs(amount)).get_str();
    if (digits.size() > kGroups.size() * 4) {
        return std::nullopt;
    }
    std::string text = amount < 0 ? "負" : "";
    if (amount == 0) {
        return text + std::string(kDigits[0]) + "元整";
    }
    digits.insert(0, (4 - digits.size() % 4) % 4, '0');
    const std::size_t groups = digits.size() / 4;
    bool written = false;
    bool zero_pending = false;
    for (std::size_t g = 0; g < groups; ++g) {
        const std::string_view four = std::string_view(digits).substr(g * 4, 4);
        if (four == "0000") {
            zero_pending = written;
            continue;
        }
        // A zero group passed over, or a group that starts with zeros, reads with one 零.
        if (written && (zero_pending || four[0] == '0')) {
            text += kDigits[0];
        }
        zero_pending = false;
        text += group_text(four);
        text += kGroups[groups - 1 - g];
        written = true;
    }
    return text + "元整";
}

std::string grouped_digits(const mpz_class& amount) {
    const std::string digits = mpz_class(abs(amount)).get_str();
    std::string text = amount < 0 ? "-" : "";
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i != 0 && (digits.size() - i) % 3 == 0) {
            text += ',';
        }
        text += digits[i];
    }
    return text;
}

}  // namespace kestrune::receipt
