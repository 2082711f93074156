/*
 * Rebuilds the receipt book from the journals, which hold one line per event. BookReader replays a
 * folder's lines in order, so that the lines sharing an id become one entry whose outcome follows
 * the events; take_entries then completes the numbers, links reissued requests to what replaced
 * them and sorts newest first. read_receipt_book does this per folder and merges the results. On
 * top of the entries sit the rules for what counts in a total and what may be issued again, and
 * journalled_request, which fetches a request back out of a journal. Replay depends on line order,
 * and take_entries empties the reader.
 */
#include "host/book/receipt_book.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <deque>
#include <iterator>
#include <limits>
#include <unordered_map>

#include "common/whole_number.h"
#include "host/book/journal_scan.h"
#include "host/receipt/receipt_files.h"
#include "host/receipt/request_json.h"

namespace kestrune::receipt {

namespace {

namespace fs = std::filesystem;
namespace chrono = std::chrono;
using simdjson::dom::element;
using simdjson::dom::object;

mpz_class mpz_of(int64_t value) {
    // GMP's C++ class takes a long but no int64_t of another type; where long has 32 bits, larger
    // values go through their digits.
    if (value >= std::numeric_limits<long>::min() && value <= std::numeric_limits<long>::max()) {
        return mpz_class(static_cast<long>(value));
    }
    return mpz_class(std::to_string(value));
}

// A whole number in a journalled request: a JSON integer, or a text that reads as one (numbers
// beyond 64 bits are journalled as digit texts).
std::optional<mpz_class> whole_number(element value) {
    // The signed read comes first; the unsigned one catches the JSON integers from 2^63 to 2^64 -
    // 1, which do not fit int64_t.
    if (int64_t signed_value; value.get(signed_value) == simdjson::SUCCESS) {
        return mpz_of(signed_value);
    }
    if (uint64_t unsigned_value; value.get(unsigned_value) == simdjson::SUCCESS) {
        return mpz_class(std::to_string(unsigned_value));
    }
    if (std::string_view text; value.get(text) == simdjson::SUCCESS) {
        return read_whole_number(text);
    }
    return std::nullopt;
}

std::optional<mpz_class> whole_number_at(object request, std::string_view key) {
    element value;
    if (request[key].get(value) != simdjson::SUCCESS) {
        return std::nullopt;
    }
    return whole_number(value);
}

// The sum of quantity x unit price; none when the lists are missing, of different lengths or
// hold something that is not a whole number. Amounts that fit in 64 bits are summed as such (a
// journal of years is read without a big number per item); the rest exactly with GMP.
std::optional<mpz_class> total_of(object request) {
    simdjson::dom::array quantities;
    simdjson::dom::array prices;
    if (request["數量"].get(quantities) != simdjson::SUCCESS ||
        request["單件價格"].get(prices) != simdjson::SUCCESS ||
        quantities.size() != prices.size()) {
        return std::nullopt;
    }
    int64_t small_total = 0;
    std::optional<mpz_class> big_total;
    for (auto quantity = quantities.begin(), price = prices.begin(); quantity != quantities.end();
         ++quantity, ++price) {
        int64_t q = 0;
        int64_t p = 0;
        int64_t amount = 0;
        int64_t sum = 0;
        // small_total changes only when neither step overflows, so an item that does not fit
        // leaves it intact and is added to big_total instead. For example 2 x
        // 5,000,000,000,000,000,000 is 10^19, above the 64-bit limit of about 9.22 x 10^18, and
        // goes to GMP. Numbers journalled as texts fail get() and take the same way.
        if ((*quantity).get(q) == simdjson::SUCCESS && (*price).get(p) == simdjson::SUCCESS &&
            !__builtin_mul_overflow(q, p, &amount) &&
            !__builtin_add_overflow(small_total, amount, &sum)) {
            small_total = sum;
            continue;
        }
        const std::optional<mpz_class> exact_q = whole_number(*quantity);
        const std::optional<mpz_class> exact_p = whole_number(*price);
        if (!exact_q || !exact_p) {
            return std::nullopt;
        }
        big_total = big_total.value_or(0) + *exact_q * *exact_p;
    }
    // Each item went into exactly one of the two sums. Two empty lists give 0, not an unknown
    // total.
    return big_total.value_or(0) + mpz_of(small_total);
}

// The receipt's date from "年", "月", "日", when they make a real date from 1912 on.
std::optional<chrono::year_month_day> date_of(object request) {
    const std::optional<mpz_class> year = whole_number_at(request, "年");
    const std::optional<mpz_class> month = whole_number_at(request, "月");
    const std::optional<mpz_class> day = whole_number_at(request, "日");
    // The ranges are checked on the big numbers, before get_si() below, which would silently cut a
    // value too large for a long.
    if (!year || !month || !day || *year < 1912 || *year > 9999 || *month < 1 || *month > 12 ||
        *day < 1 || *day > 31) {
        return std::nullopt;
    }
    const chrono::year_month_day date{chrono::year{static_cast<int>(year->get_si())},
                                      chrono::month{static_cast<unsigned>(month->get_si())},
                                      chrono::day{static_cast<unsigned>(day->get_si())}};
    // The range check lets 30 February through; ok() rejects it.
    return date.ok() ? std::optional(date) : std::nullopt;
}

// The day a journal line was written ("2025-01-04T10:30:15+0800"); 1970-01-01 when unreadable.
chrono::year_month_day day_of(object line) {
    const std::string_view time = text_field(line, "time");
    // The first ten characters are the date. A missing time gives an empty text, which
    // read_iso_date refuses, so the fallback applies.
    return read_iso_date(time.substr(0, 10))
        .value_or(chrono::year_month_day{chrono::year{1970}, chrono::January, chrono::day{1}});
}

// The file name at the end of `path`.
std::string_view file_name_of(std::string_view path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The events the book knows; lines with other events are passed over.
constexpr std::array<std::string_view, 7> kEvents = {
    "received", "issued", "failed", "interrupted", "printed", "print failed", "voided"};

// True when `entry` is a receipt that stands, or is being issued: what a replacement is.
bool stands(const BookEntry& entry) {
    // A request still in progress counts too, so that a second replacement is not started while
    // the first is under way.
    return counts_in_total(entry.outcome) || entry.outcome == Outcome::in_progress;
}

// The number in the file name of the receipt's PDF `pdf`; empty when it names none.
std::string number_of(std::string_view pdf) {
    const std::optional<ReceiptFileName> name = read_receipt_file_name(file_name_of(pdf));
    return name ? name->number : std::string();
}

// Builds the entries line by line.
class BookReader {
  public:
    // Applies one journal line to the entry of its id. The outcome is overwritten by later lines,
    // except that the print and void events take effect only on a receipt that stands: a "printed"
    // after "voided" leaves the receipt voided, and a "voided" for a failed request does nothing.
    void take(object line) {
        const std::string_view id = text_field(line, "id");
        const std::string_view event = text_field(line, "event");
        // Tested before entry_of, which would otherwise create an entry for a line the book does
        // not know.
        if (id.empty() || std::find(kEvents.begin(), kEvents.end(), event) == kEvents.end()) {
            return;
        }
        const std::size_t index = entry_of(id, line);
        BookEntry& entry = entries_[index];
        if (event == "received") {
            had_request_[index] = true;
            received(entry, line);
            return;
        }
        if (event == "issued") {
            entry.outcome = Outcome::issued;
            entry.pdf = text_field(line, "pdf");
            if (!had_request_[index]) {
                guess_from_file_name(entry);
            }
        } else if (event == "failed") {
            entry.outcome = Outcome::failed;
            entry.reason = text_field(line, "reason");
        } else if (event == "interrupted") {
            entry.outcome = Outcome::interrupted;
        } else if (event == "printed" && counts_in_total(entry.outcome)) {
            entry.outcome = Outcome::printed;
            entry.reason.clear();
        } else if (event == "print failed" && counts_in_total(entry.outcome)) {
            entry.outcome = Outcome::print_failed;
            entry.reason = text_field(line, "reason");
        } else if (event == "voided" && counts_in_total(entry.outcome)) {
            // The number is the original's; the PDF from now on the marked copy (or none, so
            // the unmarked one is never shown for it).
            entry.number = number_of(entry.pdf);
            entry.outcome = Outcome::voided;
            entry.void_reason = text_field(line, "reason");
            entry.reason.clear();
            entry.pdf = text_field(line, "pdf");
        }
    }

    // Finishes the entries and moves them out, so it is called once, after the last line. The sort
    // works on pointers, which leaves entries_ in place until the final move.
    std::vector<BookEntry> take_entries() {
        std::vector<BookEntry*> order;
        order.reserve(entries_.size());
        bool reissues = false;
        for (BookEntry& entry : entries_) {
            if (!has_receipt(entry.outcome)) {
                // A path left from an earlier "issued" line is dropped when a later line says the
                // request failed or was interrupted.
                entry.pdf.clear();
            } else if (entry.number.empty()) {
                entry.number = number_of(entry.pdf);
            }
            reissues = reissues || !entry.reissue_of.empty();
            order.push_back(&entry);
        }
        if (reissues) {
            // Comes after the loop, which fills in the numbers it copies, and before the entries
            // are moved away, because the keys of index_ view the ids inside them.
            find_replacements();
        }
        std::sort(order.begin(), order.end(), [](const BookEntry* a, const BookEntry* b) {
            // On the same date the request received later comes first.
            return a->date != b->date ? a->date > b->date : a->sequence > b->sequence;
        });
        std::vector<BookEntry> book;
        book.reserve(order.size());
        for (BookEntry* entry : order) {
            book.push_back(std::move(*entry));
        }
        return book;
    }

  private:
    // Sets the replacement of every entry whose family (the requests linked by "reissue_of")
    // has a receipt standing or being issued other than itself.
    void find_replacements() {
        const std::size_t count = entries_.size();
        constexpr std::size_t kNone = static_cast<std::size_t>(-1);
        std::vector<std::size_t> root(count);
        std::vector<std::size_t> standing(count, kNone);  // per root: its newest that stands
        for (std::size_t i = 0; i < count; ++i) {
            std::size_t at = i;
            // At most `count` steps: a journal linking in a circle cannot hold the reader.
            for (std::size_t step = 0; step < count && !entries_[at].reissue_of.empty(); ++step) {
                const auto original = index_.find(entries_[at].reissue_of);
                // An original this journal does not hold, or an entry naming itself, ends the
                // walk; the entry reached so far is the root.
                if (original == index_.end() || original->second == at) {
                    break;
                }
                at = original->second;
            }
            root[i] = at;
            if (stands(entries_[i])) {
                standing[at] = i;  // in the order received: the newest wins
            }
        }
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t replacement = standing[root[i]];
            // An entry that stands gets no replacement, even if another of its family stands as
            // well.
            if (replacement != kNone && replacement != i && !stands(entries_[i])) {
                entries_[i].replacement = entries_[replacement].id;
                // A replacement still in progress has no receipt number yet. The empty text is
                // what reissue_refusal reads as "being issued again now".
                entries_[i].replacement_number = has_receipt(entries_[replacement].outcome)
                                                     ? entries_[replacement].number
                                                     : std::string();
            }
        }
    }

    // The index of the entry of `id`, made when `line` is the first line of it.
    std::size_t entry_of(std::string_view id, object line) {
        if (const auto found = index_.find(id); found != index_.end()) {
            return found->second;
        }
        // emplace_back on a deque leaves the existing elements where they are, so the views used
        // as keys in index_ stay valid. In a vector, growth could move the ids and leave the keys
        // dangling. had_request_ grows in step to keep the same indexes.
        BookEntry& entry = entries_.emplace_back();
        entry.id = id;
        entry.sequence = entries_.size() - 1;
        // A provisional date: the request's own date replaces it in received() when that is
        // readable.
        entry.date = day_of(line);
        had_request_.push_back(false);
        index_.emplace(entry.id, entry.sequence);  // the key views the id kept in the deque
        return entry.sequence;
    }

    void received(BookEntry& entry, object line) {
        object request;
        if (line["request"].get(request) == simdjson::SUCCESS) {
            entry.buyer = text_field(request, "買受人");
            entry.buyer_number = text_field(request, "買受人統一編號");
            entry.total = total_of(request);
            entry.date = date_of(request).value_or(entry.date);
        }
        entry.reissue_of = text_field(line, "reissue_of");
        if (!entry.reissue_of.empty()) {
            // Finds an original received earlier in the same journal. If it was issued again more
            // than once, the latest request overwrites the earlier ones.
            if (const auto original = index_.find(entry.reissue_of); original != index_.end()) {
                entries_[original->second].reissued_as = entry.id;
            }
        }
    }

    // An issued receipt whose "received" line is lost: what its file name tells.
    static void guess_from_file_name(BookEntry& entry) {
        if (const std::optional<ReceiptFileName> name =
                read_receipt_file_name(file_name_of(entry.pdf))) {
            entry.date = name->date;
            entry.buyer = name->buyer;
        }
    }

    std::deque<BookEntry> entries_;  // in the order received; never moved while reading
    std::unordered_map<std::string_view, std::size_t> index_;
    std::vector<bool> had_request_;  // per entry: made from its "received" line
};

}  // namespace

std::string_view outcome_text(Outcome outcome) {
    switch (outcome) {
        case Outcome::in_progress:
            return "開立中";
        case Outcome::issued:
            return "已開立";
        case Outcome::failed:
            return "開立失敗";
        case Outcome::interrupted:
            return "已中斷";
        case Outcome::printed:
            return "已列印";
        case Outcome::print_failed:
            return "列印失敗";
        case Outcome::voided:
            return "作廢";
    }
    // Reached only by a value that is none of the enumerators; the switch has no default, so a
    // compiler can warn about an outcome not handled.
    return "";
}

bool has_receipt(Outcome outcome) {
    return counts_in_total(outcome) || outcome == Outcome::voided;
}

bool counts_in_total(Outcome outcome) {
    return outcome == Outcome::issued || outcome == Outcome::printed ||
           outcome == Outcome::print_failed;
}

bool can_reissue(const BookEntry& entry) {
    return reissue_refusal(entry).empty();
}

// Returns the reason why `entry` is not issued again, or an empty text when it may be; can_reissue
// relies on that.
std::string reissue_refusal(const BookEntry& entry) {
    const std::string what =
        entry.number.empty() ? "the request " + entry.id : "the receipt " + entry.number;
    // Looked at before the outcome: a voided receipt that already has a replacement would pass the
    // switch below.
    if (!entry.replacement.empty()) {
        return entry.replacement_number.empty()
                   ? what + " is being issued again now (request " + entry.replacement + ")"
                   : what + " was already issued again as " + entry.replacement_number +
                         "; it is not issued twice";
    }
    switch (entry.outcome) {
        case Outcome::failed:
        case Outcome::interrupted:
        case Outcome::voided:
            return {};
        case Outcome::in_progress:
            return what + " is still being issued";
        default:
            return what +
                   " stands; only a failed, interrupted or voided receipt is issued again "
                   "(void it first)";
    }
}

void refuse_unless_reissuable(const std::vector<fs::path>& folders, std::string_view id,
                              const Warn& warn) {
    // Reads the journals anew instead of using a book loaded earlier, so a replacement journalled
    // in the meantime is seen. An entry that may no longer be issued again ends in ReissueRefused.
    const std::vector<BookEntry> book = read_receipt_book(folders, warn);
    const auto entry = std::find_if(book.begin(), book.end(),
                                    [&](const BookEntry& candidate) { return candidate.id == id; });
    if (entry == book.end()) {
        throw ReissueRefused("the journals hold no request " + std::string(id));
    }
    if (const std::string refusal = reissue_refusal(*entry); !refusal.empty()) {
        throw ReissueRefused(refusal);
    }
}

std::vector<BookEntry> read_receipt_book(const fs::path& folder, const Warn& warn) {
    BookReader reader;
    scan_journal(
        Journal(folder), [&](object line) { reader.take(line); }, warn);
    std::vector<BookEntry> book = reader.take_entries();
    for (BookEntry& entry : book) {
        entry.folder = folder;
    }
    return book;
}

std::vector<BookEntry> read_receipt_book(const std::vector<fs::path>& folders, const Warn& warn) {
    std::vector<BookEntry> book;
    for (const fs::path& folder : folders) {
        std::vector<BookEntry> more = read_receipt_book(folder, warn);
        if (book.empty()) {
            book = std::move(more);
            continue;
        }
        // Each book is newest first already; a merge keeps each one's own order.
        std::vector<BookEntry> merged;
        merged.reserve(book.size() + more.size());
        // The move iterators let merge move entries into `merged`, while the comparison takes them
        // by const reference and so consumes nothing.
        std::merge(std::make_move_iterator(book.begin()), std::make_move_iterator(book.end()),
                   std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()),
                   std::back_inserter(merged), [](const BookEntry& a, const BookEntry& b) {
                       return a.date != b.date ? a.date > b.date : a.id > b.id;
                   });
        book = std::move(merged);
    }
    if (folders.size() > 1) {
        // A request issued again may have gone to another folder than the one it repeats.
        std::unordered_map<std::string_view, std::size_t> index;
        for (std::size_t i = 0; i < book.size(); ++i) {
            // The numbers given per folder would repeat across folders, so they are given afresh:
            // of three entries, the first and newest gets 2, the last 0.
            book[i].sequence = book.size() - 1 - i;
            index.emplace(book[i].id, i);
        }
        // Runs from the oldest entry to the newest, so that the newest reissue is the one left in
        // reissued_as. An empty reissue_of matches nothing, as entries are made only for ids that
        // are not empty.
        for (std::size_t i = book.size(); i-- > 0;) {
            if (const auto original = index.find(book[i].reissue_of); original != index.end()) {
                book[original->second].reissued_as = book[i].id;
            }
        }
    }
    return book;
}

std::optional<channels::ReceiptRequest> journalled_request(const fs::path& folder,
                                                           std::string_view id, const Warn& warn) {
    std::optional<std::string> json;
    scan_journal(
        Journal(folder),
        [&](object line) {
            object request;
            if (text_field(line, "id") == id && text_field(line, "event") == "received" &&
                line["request"].get(request) == simdjson::SUCCESS) {
                // Copied out as text because the object is gone once the visit returns. If several
                // lines match, the last one wins.
                json = simdjson::minify(request);
            }
        },
        warn);
    if (!json) {
        return std::nullopt;
    }
    try {
        return parse_request_json(*json);
    } catch (const std::exception& malformed) {
        // An unreadable request gives the same result as a missing one; only the warning tells
        // them apart.
        warn("the journalled request " + std::string(id) + " cannot be read: " + malformed.what());
        return std::nullopt;
    }
}

std::string minguo_date(chrono::year_month_day date) {
    char text[32];
    // The Minguo calendar counts 1912 as year 1: 5 January 2026 becomes "115/01/05".
    std::snprintf(text, sizeof text, "%d/%02u/%02u", static_cast<int>(date.year()) - 1911,
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
    return text;
}

std::string iso_date(chrono::year_month_day date) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
    return text;
}

std::optional<chrono::year_month_day> read_iso_date(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') {
        return std::nullopt;
    }
    const auto number = [&](std::size_t at, std::size_t length) -> std::optional<int> {
        int value = 0;
        const char* end = text.data() + at + length;
        const auto [stop, error] = std::from_chars(text.data() + at, end, value);
        // from_chars stops at the first character that is no digit, so `stop == end` makes the
        // whole field digits, and it would accept a minus sign, which is refused here.
        // "2025-1a-04" and "2025--1-04" both fail.
        return error == std::errc() && stop == end && text[at] != '+' && text[at] != '-'
                   ? std::optional(value)
                   : std::nullopt;
    };
    const std::optional<int> year = number(0, 4);
    const std::optional<int> month = number(5, 2);
    const std::optional<int> day = number(8, 2);
    if (!year || !month || !day || *month < 1 || *day < 1) {
        return std::nullopt;
    }
    const chrono::year_month_day date{chrono::year{*year}, chrono::month{unsigned(*month)},
                                      chrono::day{unsigned(*day)}};
    // Rejects dates the calendar lacks, such as 2025-13-01 or 2025-02-30.
    return date.ok() ? std::optional(date) : std::nullopt;
}

}  // namespace kestrune::receipt
