/*
 * Writes the given book rows as a one-sheet workbook with typed cells and a closing total row.
 * write_book_xlsx opens a Workbook at a PendingFile's path, write_sheet fills it through
 * SheetWriter, which turns libxlsxwriter's error codes into exceptions naming the cell, and the
 * file is committed only after the workbook was saved. The total row holds formulas over the
 * status column, so the texts in that column and the formulas' criteria must both come from
 * outcome_text. Formats belong to the workbook and are valid only until it is closed.
 */
#include "host/book/book_xlsx.h"

#include <xlsxwriter.h>

#include <stdexcept>
#include <string>
#include <string_view>

#include "common/pending_file.h"

namespace kestrune::receipt {

namespace {

namespace fs = std::filesystem;

// The order is the sheet's column order, A to H, and indexes kHeaders and kWidths. The total
// formulas spell out E (kTotal) and F (kStatus) as letters, so moving a column means changing them
// too.
enum Column : lxw_col_t { kDate, kNumber, kBuyer, kBuyerNumber, kTotal, kStatus, kReason, kPdf };
constexpr const char* kHeaders[] = {"日期", "號碼", "買受人", "統一編號",
                                    "總額", "狀態", "原因",   "PDF"};
constexpr double kWidths[] = {12, 15, 28, 12, 16, 10, 24, 60};
constexpr lxw_col_t kColumns = std::size(kHeaders);
constexpr const char* kSheetName = "收據簿";
constexpr lxw_color_t kVoidedGrey = 0x808080;

// The largest amount a spreadsheet holds exactly (it keeps 15 significant digits).
const mpz_class kLargestExactAmount("999999999999999");

bool fits_a_number(const mpz_class& amount) {
    return abs(amount) <= kLargestExactAmount;
}

// The cell formats of one kind of row.
struct RowFormats {
    lxw_format* date;
    lxw_format* text;
    lxw_format* amount;
    lxw_format* amount_text;  // an amount too large for a number, right-aligned like one
};

// Formats are made once per kind of row and shared by its cells. "@" marks a cell as text, so
// editing it later in the spreadsheet does not turn the digits into a number.
RowFormats row_formats(lxw_workbook* workbook, bool voided, bool bold) {
    const auto make = [&](const char* number_format) {
        lxw_format* format = workbook_add_format(workbook);
        format_set_num_format(format, number_format);
        if (voided) {
            format_set_font_strikeout(format);
            format_set_font_color(format, kVoidedGrey);
        }
        if (bold) {
            format_set_bold(format);
        }
        return format;
    };
    RowFormats formats{make("yyyy-mm-dd"), make("@"), make("#,##0"), make("@")};
    format_set_align(formats.amount_text, LXW_ALIGN_RIGHT);
    return formats;
}

// Writes the cells of one sheet; every failure names the file and the cell.
class SheetWriter {
  public:
    SheetWriter(lxw_worksheet* sheet, const fs::path& file) : sheet_(sheet), file_(file) {}

    void text(lxw_row_t row, lxw_col_t column, std::string_view value, lxw_format* format) {
        // The copy into a std::string supplies the terminating zero that the C library needs and a
        // string_view does not promise.
        check(worksheet_write_string(sheet_, row, column, std::string(value).c_str(), format), row,
              column);
    }
    void date(lxw_row_t row, lxw_col_t column, std::chrono::year_month_day day,
              lxw_format* format) {
        lxw_datetime value{static_cast<int>(day.year()),
                           static_cast<int>(unsigned(day.month())),
                           static_cast<int>(unsigned(day.day())),
                           0,
                           0,
                           0};
        check(worksheet_write_datetime(sheet_, row, column, &value, format), row, column);
    }
    // A number when the amount fits one, else its exact digits as text.
    void amount(lxw_row_t row, lxw_col_t column, const mpz_class& value,
                const RowFormats& formats) {
        // Within the limit get_d() is exact, because a double holds every whole number up to 2^53,
        // about 9.007 x 10^15.
        if (fits_a_number(value)) {
            check(worksheet_write_number(sheet_, row, column, value.get_d(), formats.amount), row,
                  column);
        } else {
            text(row, column, value.get_str(), formats.amount_text);
        }
    }
    void blank(lxw_row_t row, lxw_col_t column, lxw_format* format) {
        check(worksheet_write_blank(sheet_, row, column, format), row, column);
    }
    void formula(lxw_row_t row, lxw_col_t column, const std::string& formula, lxw_format* format,
                 double value) {
        // libxlsxwriter does not calculate formulas; `value` is stored as the result shown until a
        // spreadsheet program recalculates.
        check(worksheet_write_formula_num(sheet_, row, column, formula.c_str(), format, value), row,
              column);
    }
    void formula(lxw_row_t row, lxw_col_t column, const std::string& formula, lxw_format* format,
                 const std::string& value) {
        check(worksheet_write_formula_str(sheet_, row, column, formula.c_str(), format,
                                          value.c_str()),
              row, column);
    }

  private:
    void check(lxw_error error, lxw_row_t row, lxw_col_t column) const {
        if (error != LXW_NO_ERROR) {
            // Rows and columns count from 0 here: row 0, column 4 is reported as "E1". A single
            // letter is enough for columns up to Z.
            throw std::runtime_error("cannot write the spreadsheet \"" + file_.string() +
                                     "\": cell " + std::string(1, char('A' + column)) +
                                     std::to_string(row + 1) + ": " + lxw_strerror(error));
        }
    }

    lxw_worksheet* sheet_;
    const fs::path& file_;
};

// The workbook while it is built; closed (and freed) by the destructor when not saved.
class Workbook {
  public:
    // Writes to `path`; messages name `file`, the workbook's final name.
    Workbook(const fs::path& path, const fs::path& file)
        : workbook_(workbook_new(path.c_str())), file_(file) {
        if (workbook_ == nullptr) {
            throw std::runtime_error("cannot start the spreadsheet \"" + file.string() + "\"");
        }
    }
    ~Workbook() {
        if (workbook_ != nullptr) {
            // Closing also writes to the pending path, which does no harm: this branch runs only
            // when save() was not reached, so nothing is committed.
            workbook_close(workbook_);
        }
    }
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;

    lxw_workbook* get() const { return workbook_; }

    // Writes the file.
    void save() {
        const lxw_error error = workbook_close(workbook_);
        // workbook_close frees the workbook even when it reports an error, so the pointer is
        // cleared before the error is thrown; otherwise the destructor would close it twice.
        workbook_ = nullptr;
        if (error != LXW_NO_ERROR) {
            throw std::runtime_error("cannot write the spreadsheet \"" + file_.string() +
                                     "\": " + lxw_strerror(error));
        }
    }

  private:
    lxw_workbook* workbook_;
    const fs::path& file_;
};

// The criteria of SUMIFS and COUNTIFS over the status column `statuses` ("F2:F9") that leave out
// every outcome not counted in the total.
std::string uncounted_criteria(const std::string& statuses) {
    std::string criteria;
    // The loop covers the values from 0 to Outcome::voided, so an outcome declared after voided
    // would not be left out. Each one not counted adds a pair such as `,F2:F9,"<>作廢"`; SUMIFS and
    // COUNTIFS require all pairs to hold at once.
    for (int value = 0; value <= static_cast<int>(Outcome::voided); ++value) {
        const auto outcome = static_cast<Outcome>(value);
        if (!counts_in_total(outcome)) {
            criteria += "," + statuses + ",\"<>" + std::string(outcome_text(outcome)) + "\"";
        }
    }
    return criteria;
}

// `row` is the sheet row of the total, counted from 0, directly below the last entry. The sum and
// count are computed here as well, to be stored as the formulas' results.
void write_total_row(SheetWriter& sheet, lxw_row_t row, const std::vector<const BookEntry*>& rows,
                     const RowFormats& formats) {
    mpz_class sum = 0;
    std::size_t receipts = 0;
    bool exact_in_numbers = true;
    for (const BookEntry* entry : rows) {
        if (counts_in_total(entry->outcome)) {
            ++receipts;
            if (entry->total) {
                sum += *entry->total;
                // Only amounts that count matter here: a voided amount stored as text is outside
                // the sum anyway.
                exact_in_numbers = exact_in_numbers && fits_a_number(*entry->total);
            }
        }
    }
    exact_in_numbers = exact_in_numbers && fits_a_number(sum);
    const std::string count = "已開立 " + std::to_string(receipts) + " 張";
    sheet.text(row, kDate, "合計", formats.text);
    // Without entries the range would be E2:E1, which a spreadsheet reads as E1:E2 and so includes
    // the total cell itself. Plain values avoid that circle.
    if (rows.empty()) {
        sheet.amount(row, kTotal, 0, formats);
        sheet.text(row, kStatus, count, formats.text);
        return;
    }
    // With three entries in sheet rows 2 to 4, `row` is 4 and the ranges are E2:E4 and F2:F4.
    const std::string last = std::to_string(row);  // the row above, counted from 1
    const std::string criteria = uncounted_criteria("F2:F" + last);
    if (exact_in_numbers) {
        sheet.formula(row, kTotal, "=SUMIFS(E2:E" + last + criteria + ")", formats.amount,
                      sum.get_d());
    } else {
        sheet.text(row, kTotal, sum.get_str(), formats.amount_text);
    }
    // COUNTIFS starts directly with a criteria pair, whereas SUMIFS has the sum range before it,
    // hence the leading comma is dropped. The criteria are not empty, since voided is never
    // counted.
    sheet.formula(row, kStatus, "=\"已開立 \"&COUNTIFS(" + criteria.substr(1) + ")&\" 張\"",
                  formats.text, count);
}

void write_sheet(lxw_workbook* workbook, const fs::path& file,
                 const std::vector<const BookEntry*>& rows) {
    lxw_worksheet* worksheet = workbook_add_worksheet(workbook, kSheetName);
    if (worksheet == nullptr) {
        throw std::runtime_error("cannot start the spreadsheet \"" + file.string() + "\"");
    }
    SheetWriter sheet(worksheet, file);
    lxw_format* header = workbook_add_format(workbook);
    format_set_bold(header);
    format_set_bottom(header, LXW_BORDER_THIN);
    const RowFormats standing = row_formats(workbook, false, false);
    const RowFormats voided = row_formats(workbook, true, false);
    const RowFormats total = row_formats(workbook, false, true);

    for (lxw_col_t column = 0; column < kColumns; ++column) {
        sheet.text(0, column, kHeaders[column], header);
        worksheet_set_column(worksheet, column, column, kWidths[column], nullptr);
    }
    worksheet_freeze_panes(worksheet, 1, 0);

    lxw_row_t row = 1;
    for (const BookEntry* entry : rows) {
        const RowFormats& formats = entry->outcome == Outcome::voided ? voided : standing;
        sheet.date(row, kDate, entry->date, formats.date);
        sheet.text(row, kNumber, entry->number, formats.text);
        sheet.text(row, kBuyer, entry->buyer, formats.text);
        sheet.text(row, kBuyerNumber, entry->buyer_number, formats.text);
        if (entry->total) {
            sheet.amount(row, kTotal, *entry->total, formats);
        } else {
            // An unknown total stays an empty cell, so it cannot be mistaken for an amount of 0.
            sheet.blank(row, kTotal, formats.amount);
        }
        sheet.text(row, kStatus, outcome_text(entry->outcome), formats.text);
        // Voiding clears `reason` and fills `void_reason`, so a voided entry has its explanation
        // there.
        sheet.text(row, kReason,
                   entry->outcome == Outcome::voided ? entry->void_reason : entry->reason,
                   formats.text);
        sheet.text(row, kPdf, entry->pdf, formats.text);
        ++row;
    }
    // The filter ends at the last entry, which keeps the total row in place when the accountant
    // filters or sorts. Without entries it covers the header alone.
    worksheet_autofilter(worksheet, 0, 0, row - 1, kColumns - 1);
    write_total_row(sheet, row, rows, total);
}

}  // namespace

void write_book_xlsx(const fs::path& file, const std::vector<const BookEntry*>& rows) {
    PendingFile pending(file);
    {
        Workbook workbook(pending.path(), file);
        write_sheet(workbook.get(), file, rows);
        workbook.save();
    }
    pending.commit();
}

}  // namespace kestrune::receipt
