// The receipt book: every receipt the journals of the seller's receipt folders know (journal.h,
// book_folders.h), one entry per request, read for the book window (receipt_book_window.h) and
// the CSV export. Each entry carries the folder whose journal holds it, so that what is done with
// it later (reprint, issue again) reads that folder's files and journal.
//
// An entry is made from its request's "received" line: the receipt's date, buyer, 統一編號 and
// total come from the request. Its outcome is the last of the lines that follow under its id:
//
//   line             outcome         shown as
//   (none yet)       in_progress     開立中   being issued now, or left by a killed issuer until
//                                             the next start puts the folder right
//   "issued"         issued          已開立   (also when "recovered")
//   "failed"         failed          開立失敗
//   "interrupted"    interrupted     已中斷
//   "printed"        printed         已列印
//   "print failed"   print_failed    列印失敗 the receipt stands; only the print failed
//
// so a receipt printed twice, the second time without success, is print_failed.
//
// Nothing after a damaged line is lost: the damaged line is skipped with a warning, and an
// outcome line whose "received" line was the damaged one still makes an entry; for an issued
// receipt its date, number and buyer are then read from its PDF's file name (the buyer as made
// safe for a file name; the total stays unknown).
//
// - The date is the receipt's date ("年", "月", "日" of the request); a request without a real
//   date (which failed for it) takes the day it was received.
// - The number is the receipt's file name up to the buyer ("20250104-003": the date and the
//   running number of that date, unique in the folder), for receipts that exist (issued, printed,
//   print_failed). A failed or interrupted request has none: the number it was about to take was
//   never used and goes to the next receipt.
// - The total is the sum of quantity x unit price over the items, as the receipt computes it;
//   unknown when the request's items cannot be read.
#pragma once

#include <gmpxx.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/platform/program_log.h"
#include "model/request_model.h"

namespace kestrune::receipt {

enum class Outcome { in_progress, issued, failed, interrupted, printed, print_failed };

// The outcome as the book shows it ("已開立", ...; see above).
std::string_view outcome_text(Outcome outcome);

// True when the receipt's files exist: issued, printed or print_failed.
bool has_receipt(Outcome outcome);

struct BookEntry {
    std::string id;  // the request's id in the journal
    std::chrono::year_month_day date;
    std::string number;  // "20250104-003"; empty unless has_receipt(outcome)
    std::string buyer;
    std::string buyer_number;        // 統一編號
    std::optional<mpz_class> total;  // none when the items cannot be read
    Outcome outcome = Outcome::in_progress;
    std::string pdf;               // the receipt's PDF; empty unless has_receipt(outcome)
    std::string reason;            // why it failed, or why its last print failed
    std::string reissue_of;        // the id of the request this one issued again
    std::string reissued_as;       // the id of the last request that issued this one again
    std::size_t sequence = 0;      // the order in which the requests were received, from 0
    std::filesystem::path folder;  // the folder whose journal holds the request
};

// Every entry of the journal of `folder`, newest first: by date, and within a date the one
// received last first. Damaged lines are reported through `warn` and skipped. Throws
// std::system_error when the journal exists but cannot be read.
std::vector<BookEntry> read_receipt_book(const std::filesystem::path& folder, const Warn& warn);

// Every entry of the journals of `folders` as one book, newest first: by date, and within a date
// by the time each request was received (its id begins with it), whatever folder holds it. The
// sequence numbers then count the requests of all the folders in that order, and a request issued
// again into another folder than the one it repeats is linked as within one. Throws as above when
// a journal exists but cannot be read.
std::vector<BookEntry> read_receipt_book(const std::vector<std::filesystem::path>& folders,
                                         const Warn& warn);

// The request `id` as journalled in its "received" line, to issue it again; nullopt when the
// journal holds no readable request of that id. Throws std::system_error as read_receipt_book.
std::optional<channels::ReceiptRequest> journalled_request(const std::filesystem::path& folder,
                                                           std::string_view id, const Warn& warn);

// "115/01/05": the year of the Republic of China (民國, Gregorian year - 1911), month, day.
std::string minguo_date(std::chrono::year_month_day date);
// "2026-01-05".
std::string iso_date(std::chrono::year_month_day date);
// Reads "2026-01-05"; nullopt for anything else or a day that does not exist.
std::optional<std::chrono::year_month_day> read_iso_date(std::string_view text);

// A date range; either end may be open. Both ends belong to the range.
struct DateRange {
    std::optional<std::chrono::year_month_day> from;
    std::optional<std::chrono::year_month_day> to;
    bool contains(std::chrono::year_month_day date) const {
        return (!from || date >= *from) && (!to || date <= *to);
    }
};

}  // namespace kestrune::receipt
