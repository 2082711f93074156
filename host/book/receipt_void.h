// 作廢: taking an issued receipt back. The receipt stays on record, its .docx and PDF untouched;
// beside them comes a copy of its PDF marked 作廢 (void_mark.h), "<the PDF's name>-作廢.pdf"
// ("20261217-003-王小明-作廢.pdf"), and the journal gets the line
//
//   {"time":"...","id":"<the receipt's request id>","event":"voided","reason":"...",
//    "pdf":"<the marked copy>"}
//
// after which the book shows the receipt as 作廢 with the reason, leaves it out of every total,
// and shows, prints and exports the marked copy only (receipt_book.h).
//
// Voiding holds the folder as an issuer does (receipt_folder.h): no receipt is issued and no
// other void is made in the folder meanwhile, so a receipt is never voided twice. The marked copy
// takes its name complete (kestrune::PendingFile) before the "voided" line is written: a kill
// leaves either no void at all (a copy without its line is made again by the next void) or the
// whole void.
//
// Thread rule: any thread, one call at a time in a process (the mark's fonts, void_mark.h); a call
// holds the folder while it runs.
// REQUIRES: a QGuiApplication (or QApplication) exists, for the mark's fonts.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include "host/platform/program_log.h"

namespace kestrune::receipt {

// A void refused for what the operator asked; the message says why: no receipt of that number,
// a receipt without its PDF, one already voided, no reason given.
class VoidRefused : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct VoidedReceipt {
    std::string id;  // the receipt's request id in the journal
    std::string number;
    std::filesystem::path pdf;  // the marked copy
};

// Voids the receipt `number` ("20261217-003") of the journal of `folder` for `reason` (cleaned as
// a request's texts are, blanks at either end dropped). Throws VoidRefused (nothing written);
// std::runtime_error when the mark cannot be made, std::system_error when the folder, the PDF or
// the journal cannot be read or written (the receipt is then not voided).
VoidedReceipt void_receipt(const std::filesystem::path& folder, std::string_view number,
                           std::string_view reason, const Warn& warn);

// The marked copy of the receipt PDF `pdf`: "<name>-作廢.pdf" beside it.
std::filesystem::path void_copy_of(const std::filesystem::path& pdf);

}  // namespace kestrune::receipt
