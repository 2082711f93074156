#include "host/book/book_csv.h"

#include "common/pending_file.h"

namespace kestrune::receipt {

namespace {

constexpr const char* kByteOrderMark = "\xEF\xBB\xBF";
constexpr const char* kLineEnd = "\r\n";

void append_field(std::string& out, std::string_view field) {
    if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
        out += field;
        return;
    }
    out += '"';
    for (const char c : field) {
        out += c;
        if (c == '"') {
            out += '"';
        }
    }
    out += '"';
}

void append_line(std::string& out, std::initializer_list<std::string_view> fields) {
    bool first = true;
    for (const std::string_view field : fields) {
        if (!first) {
            out += ',';
        }
        first = false;
        append_field(out, field);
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
