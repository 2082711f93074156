// The receipt program's settings with a seller saved, as 賣方設定 leaves them: what every test,
// benchmark or script user of `kestrune-receipt --request`, `--requests -` or `--reissue` needs
// first, since the program issues nothing without a window for a seller nobody set
// (host/receipt/seller_required.h). A fresh home without this is the first start.
// For tests and benchmarks only; errors throw std::runtime_error naming the file.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace kestrune::testing {

// The saved seller's name, as it appears on every receipt issued with these settings.
inline constexpr std::string_view kSavedSellerName = "好日子雜貨店";

// The text of the settings file: the [seller] group with the four seller keys, then `more`
// (further groups of the test's own, e.g. "[print]\nafter_issue=true\n"; never a [seller]).
std::string saved_seller_settings(std::string_view more = {});

// Writes saved_seller_settings(more) as the program's settings file below `config_home` (what
// XDG_CONFIG_HOME names for the program): <config_home>/kestrune/receipt-window.ini, making the
// folders, replacing a file there. Returns the file's path.
std::filesystem::path write_saved_seller(const std::filesystem::path& config_home,
                                         std::string_view more = {});

}  // namespace kestrune::testing
