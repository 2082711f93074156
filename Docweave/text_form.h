// TextForm: a text, or a number or truth value taken in its text form.
//
// Names, placeholders and replacement values may be given as numbers; the engine keys and
// writes them as text. Integers give their decimal digits ("5", "-12"); floating-point numbers
// give the shortest text that reads back as the same number, with ".0" on whole values and an
// exponent from 1e16 up and below 1e-4 ("7.5", "7.0", "1e+16", "0.0001", "1e-05"), which is how
// the scripts that call this engine print numbers; true and false give "True" and "False".
// Implicit conversions are intended: set(5, 7) keys the queue by "5".
#pragma once

#include <concepts>
#include <string>
#include <string_view>

namespace docweave {

class TextForm {
  public:
    TextForm(std::string text) : text_(std::move(text)) {}
    TextForm(std::string_view text) : text_(text) {}
    TextForm(const char* text) : text_(text) {}
    TextForm(bool value) : text_(value ? "True" : "False") {}
    template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char>) TextForm(T value)
        : text_(std::to_string(value)) {}
    TextForm(double value);
    TextForm(float value) : TextForm(static_cast<double>(value)) {}

    const std::string& text() const { return text_; }
    operator const std::string&() const { return text_; }

  private:
    std::string text_;
};

}  // namespace docweave
