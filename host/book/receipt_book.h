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
//   "voided"         voided          作廢     taken back: kept on record, out of every total
//
// so a receipt printed twice, the second time without success, is print_failed. A voided receipt
// stays voided whatever follows (a reprint of it prints its marked copy and changes nothing here);
// its `pdf` is the copy marked 作廢 (void_mark.h) that the "voided" line names, never the
// original, so whatever shows, prints or hands on the PDF of the entry gets the marked one.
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
// - A request issued again names its original in "reissue_of" (journal.h); the one issued again
//   may itself be reissued. All the requests linked so share one content, and at most one receipt
//   of them stands at a time: the "replacement" of the others is the newest of them that stands
//   (a receipt that exists and is not voided) or is being issued. A failed, interrupted or voided
//   request is issued again only while it has no replacement (can_reissue), so a content is never
//   issued twice, whichever of its requests is chosen, also after the book is opened again.
// - The total is the sum of quantity x unit price over the items, as the receipt computes it;
//   unknown when the request's items cannot be read.
#pragma once

#include <gmpxx.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "host/platform/program_log.h"
#include "model/request_model.h"

namespace kestrune::receipt {

enum class Outcome { in_progress, issued, failed, interrupted, printed, print_failed, voided };

// The outcome as the book shows it ("已開立", ...; see above).
std::string_view outcome_text(Outcome outcome);

// True when the receipt's files exist: issued, printed, print_failed or voided.
bool has_receipt(Outcome outcome);

// True when the receipt counts in a total: it exists and is not voided.
bool counts_in_total(Outcome outcome);

struct BookEntry {
    std::string id;  // the request's id in the journal
    std::chrono::year_month_day date;
    std::string number;  // "20250104-003"; empty unless has_receipt(outcome)
    std::string buyer;
    std::string buyer_number;        // 統一編號
    std::optional<mpz_class> total;  // none when the items cannot be read
    Outcome outcome = Outcome::in_progress;
    std::string pdf;     // the receipt's PDF (voided: its marked copy); empty unless has_receipt
    std::string reason;  // why it failed, or why its last print failed
    std::string void_reason;  // why it was voided (voided only)
    std::string reissue_of;   // the id of the request this one issued again
    std::string reissued_as;  // the id of the last request that issued this one again
    std::string replacement;  // the id of the receipt standing in this one's place (see above)
    std::string replacement_number;  // its number; empty while it is being issued
    std::size_t sequence = 0;        // the order in which the requests were received, from 0
    std::filesystem::path folder;    // the folder whose journal holds the request
};

// True when `entry` may be issued again: failed, interrupted or voided, without a replacement.
bool can_reissue(const BookEntry& entry);

// Why `entry` cannot be issued again, for the operator ("... was issued again as 20260107-002");
// empty when can_reissue(entry).
std::string reissue_refusal(const BookEntry& entry);

// A request that is not issued again (reissue_refusal says why), found when the journals are
// read once more just before it would be.
class ReissueRefused : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Reads the book of `folders` again and throws ReissueRefused unless it holds the request `id`
// and can_reissue it. Run it while holding the folder the reissue goes to (ReceiptIssuer::issue's
// `while_held`): a second program issuing the same content waits for that folder, so of two
// reissues of one request only the first is issued. Throws std::system_error as
// read_receipt_book.
void refuse_unless_reissuable(const std::vector<std::filesystem::path>& folders,
                              std::string_view id, const Warn& warn);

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
