/*
 * Decides whether one dotted version is later by turning both texts into lists of arbitrary-size
 * integers, where the first differing pair settles it. Part counts are compared before any part is
 * read, so a length mismatch is reported even if a part is malformed too.
 */
#include "Sealwright/version_check.h"

#include "common/whole_number.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace sealwright {
namespace {

// The parts are views into `text`, which must outlive them. Empty pieces are kept: "3." gives "3"
// and "", and an empty text gives one empty part.
std::vector<std::string_view> split_at_dots(std::string_view text) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (size_t dot = text.find('.'); dot != std::string_view::npos; dot = text.find('.', start)) {
        parts.push_back(text.substr(start, dot - start));
        start = dot + 1;
    }
    parts.push_back(text.substr(start));
    return parts;
}

std::vector<mpz_class> read_parts(const std::vector<std::string_view>& parts,
                                  std::string_view version) {
    std::vector<mpz_class> numbers;
    numbers.reserve(parts.size());
    for (const auto part : parts) {
        auto number = kestrune::read_whole_number(part);
        if (!number) {
            throw std::invalid_argument("version \"" + std::string(version) + "\": part \"" +
                                        std::string(part) + "\" is not a whole number");
        }
        numbers.push_back(std::move(*number));
    }
    return numbers;
}

}  // namespace

bool version_comparison(std::string_view version_A, std::string_view version_B) {
    const auto parts_a = split_at_dots(version_A);
    const auto parts_b = split_at_dots(version_B);
    if (parts_a.size() != parts_b.size()) {
        throw std::invalid_argument(
            "兩個版本的格式長度不一致。version_A == " + std::string(version_A) +
            " version_B == " + std::string(version_B));
    }
    // Both lists are read in full before comparing, so "2.x" against "1.0" throws although the
    // first part would have decided. Comparing numbers puts 3.0.19 after 3.0.9, which text order
    // would not.
    const auto numbers_a = read_parts(parts_a, version_A);
    const auto numbers_b = read_parts(parts_b, version_B);
    for (size_t i = 0; i < numbers_a.size(); ++i) {
        if (numbers_a[i] != numbers_b[i]) {
            return numbers_a[i] > numbers_b[i];
        }
    }
    return false;
}

}  // namespace sealwright
