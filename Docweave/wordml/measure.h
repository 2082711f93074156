// Reading WordprocessingML measures: whole numbers, twips and universal measures. Internal.
#pragma once

#include <optional>
#include <string_view>

#include "Docweave/wordml/length.h"

namespace docweave::wordml {

// A decimal whole number (optional sign); nullopt for anything else.
std::optional<long long> parse_whole(std::string_view text);
// A twips measure as attributes store it: a whole number of twips, or a number with a unit
// ("1.5cm", "12pt", "0.5in", "10mm", "1pc", "1pi"). nullopt for anything else.
std::optional<Length> parse_twips_measure(std::string_view text);

}  // namespace docweave::wordml
