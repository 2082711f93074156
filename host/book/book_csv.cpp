#include "host/book/book_csv.h"

#include <string_view>

#include "common/pending_file.h"

namespace kestrune::receipt {

namespace {

constexpr const char* kByteOrderMark = "\xEF\xBB\xBF";
constexpr const char* kLineEnd = "\r\n";

// The column of the total: the one column a program reads as a number, written as it is.
constexpr std::size_t kTotalColumn = 4;
// What a spreadsheet takes as the start of a formula in a text cell.
constexpr std::string_view kFormulaStarts = "=+-@\t\r";

// `field` quoted when it must be; a text field that a spreadsheet would run as a formula gets a
// leading single quote first.
void append_field(std::string& out, std::string_view field, bool text) {
    const bool defused =
        text && !field.empty() && kFormulaStarts.find(field.front()) != std::string_view::npos;
    if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
        out += defused ? "'" : "";
        out += field;
        return;
    }
    out += defused ? "\"'" : "\"";
    for (const char c : field) {
        out += c;
        if (c == '"') {
            out += '"';
        }
    }
    out += '"';
}

void append_line(std::string& out, std::initializer_list<std::string_view> fields) {
    std::size_t column = 0;
    for (const std::string_view field : fields) {
        if (column > 0) {
            out += ',';
        }
        append_field(out, field, column != kTotalColumn);
        ++column;
    }
    out += kLineEnd;
}

}  // namespace

std::string book_csv(const std::vector<const BookEntry*>& rows) {
    std::string out = kByteOrderMark;
    append_line(out, {"日期", "號碼", "買受人", "統一編號", "總額", "狀態", "PDF"});
    mpz_class sum = 0;
    std::size_t receipts = 0;
    std::size_t voided = 0;
    for (const BookEntry* entry : rows) {
        append_line(out, {iso_date(entry->date), entry->number, entry->buyer, entry->buyer_number,
                          entry->total ? entry->total->get_str() : std::string(),
                          outcome_text(entry->outcome), entry->pdf});
        if (counts_in_total(entry->outcome)) {
            ++receipts;
            if (entry->total) {
                sum += *entry->total;
            }
        }
        voided += entry->outcome == Outcome::voided ? 1 : 0;
    }
    std::string count = "已開立 " + std::to_string(receipts) + " 張";
    if (voided > 0) {
        count += "，作廢 " + std::to_string(voided) + " 張不計";
    }
    append_line(out, {"合計", "", "", "", sum.get_str(), count, ""});
    return out;
}

void write_book_csv(const std::filesystem::path& file, const std::vector<const BookEntry*>& rows) {
    replace_file(file, book_csv(rows));
}

}  // namespace kestrune::receipt
