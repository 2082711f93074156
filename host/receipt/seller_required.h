// Receipts issued without a window (`--request`, `--requests -`, `--reissue`) carry the seller's
// own name, uniform number, address and phone, so they are issued only once someone has saved
// a seller: the rule that opens 賣方設定 before the window on the first start
// (needs_seller_setup: no settings file, or no seller name in it). Until then the sample seller
// of default_settings would stand on a real receipt; the program refuses instead, before it
// writes anything.
//
// `--void` is not held back: it issues nothing new and only marks a receipt that exists.
#pragma once

#include <filesystem>
#include <ostream>

namespace kestrune::receipt {

// True when no seller is saved in the settings `file`: then it has written on `err` one line
// saying that nothing was issued and how to save a seller (`kestrune-receipt --settings`, or the
// seller/... keys to set in `file`), and the caller ends with exit status 2. False, writing
// nothing, when a seller is saved.
bool refuse_without_saved_seller(const std::filesystem::path& file, std::ostream& err);

}  // namespace kestrune::receipt
