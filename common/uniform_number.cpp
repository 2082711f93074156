/*
 * The check and the operator's message share one digit test and one checksum; the message function
 * runs them one at a time, so the first failure picks the wording.
 */
#include "common/uniform_number.h"

#include <array>

namespace kestrune {

namespace {

constexpr std::array<int, 8> kWeights = {1, 2, 1, 2, 1, 2, 4, 1};
constexpr std::size_t kDigits = kWeights.size();
constexpr std::size_t kSeventh = 6;

bool all_ascii_digits(std::string_view text) {
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

}  // namespace

bool is_valid_uniform_number(std::string_view number) {
    // Both tests guard the loop, which indexes eight bytes and subtracts '0' from each.
    if (number.size() != kDigits || !all_ascii_digits(number)) {
        return false;
    }
    int sum = 0;
    for (std::size_t i = 0; i < kDigits; ++i) {
        const int product = (number[i] - '0') * kWeights[i];
        sum += product / 10 + product % 10;
    }
    if (sum % 5 == 0) {
        return true;
    }
    // 7 x 4 = 28, counted above as 2 + 8 = 10; that place may also count as 0 or as 1.
    if (number[kSeventh] == '7') {
        const int with_zero = sum - 10;
        return with_zero % 5 == 0 || (with_zero + 1) % 5 == 0;
    }
    return false;
}

std::optional<std::string> uniform_number_problem(std::string_view number) {
    // Digits are tested before length because size() counts bytes: a full-width digit takes three,
    // so its count would mislead. Empty text passes here and is reported as 0 digits.
    if (!all_ascii_digits(number)) {
        return "統一編號只能有數字（半形 0 到 9）";
    }
    if (number.size() != kDigits) {
        return "統一編號是 8 位數字，這裡有 " + std::to_string(number.size()) + " 位";
    }
    if (!is_valid_uniform_number(number)) {
        return "統一編號的檢查碼不符，請再核對一次";
    }
    return std::nullopt;
}

}  // namespace kestrune
