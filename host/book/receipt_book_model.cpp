/*
 * Presents receipt book entries as a Qt table and narrows and sorts that table for display. The
 * model takes a whole list at a time through set_entries and turns each entry into cell text,
 * colours and tool tips on demand. The filter sits on top, keeping a search text and a date range,
 * and reads the entries directly from the model instead of its cell text, so sorting and searching
 * use the real values. Rows of the two differ: row_of gives a model row, while the filter's entry
 * and shown_entries work in rows as displayed.
 */
#include "host/book/receipt_book_model.h"

#include <QBrush>
#include <QColor>
#include <QStringList>
#include <algorithm>

namespace kestrune::receipt {

namespace {

// The length is passed explicitly because a string_view need not end in a null byte.
QString qt(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Only A to Z change. Every byte of a multi-byte UTF-8 character lies outside that range, so
// Chinese text passes through intact.
char lower_latin(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string lower_latin(std::string_view text) {
    std::string lowered(text);
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](char c) { return lower_latin(c); });
    return lowered;
}

// True when `text` holds `needle`, Latin letters in any case. REQUIRES: `needle` lowered.
bool holds(std::string_view text, const std::string& needle) {
    // Only the text side is lowered during the comparison, so a capital letter in the needle would
    // never match.
    return std::search(text.begin(), text.end(), needle.begin(), needle.end(),
                       [](char a, char b) { return lower_latin(a) == b; }) != text.end();
}

QString tool_tip(const BookEntry& entry) {
    QStringList lines;
    if (entry.outcome == Outcome::voided) {
        lines << "作廢原因：" + qt(entry.void_reason);
    }
    if (!entry.reason.empty()) {
        lines << (entry.outcome == Outcome::print_failed ? "列印失敗：" : "失敗原因：") +
                     qt(entry.reason);
    }
    if (!entry.pdf.empty()) {
        lines << qt(entry.pdf);
    }
    if (!entry.reissue_of.empty()) {
        lines << "重新開立自 " + qt(entry.reissue_of);
    }
    if (!entry.reissued_as.empty()) {
        lines << "已重新開立為 " + qt(entry.reissued_as);
    }
    return lines.join('\n');
}

// The 狀態 cell: the outcome, a void's reason, and what stands in the receipt's place.
QString outcome_cell(const BookEntry& entry) {
    QString text = qt(outcome_text(entry.outcome));
    if (entry.outcome == Outcome::voided) {
        text += "：" + qt(entry.void_reason);
    }
    // A voided receipt reissued as 20260107-002 reads "作廢：", its reason, then "（已重開為
    // 20260107-002）". A replacement without a number is still being issued.
    if (!entry.replacement.empty()) {
        text += entry.replacement_number.empty()
                    ? QString("（重新開立中）")
                    : "（已重開為 " + qt(entry.replacement_number) + "）";
    }
    return text;
}

// Sorts dates newest last, so that a descending sort shows a date's newest receipt first.
bool earlier(const BookEntry& a, const BookEntry& b) {
    return a.date != b.date ? a.date < b.date : a.sequence < b.sequence;
}

}  // namespace

QString grouped_digits(const mpz_class& number) {
    // Grouping works on the absolute value so that the minus sign is not counted as a digit;
    // otherwise -123456 would become "-,123,456".
    const std::string digits = mpz_class(abs(number)).get_str();
    QString grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in wherever the digits left are a multiple of three: for 1234567 that is at
        // i = 1 (6 left) and i = 4 (3 left), giving "1,234,567".
        if (i > 0 && (digits.size() - i) % 3 == 0) {
            grouped += ',';
        }
        grouped += digits[i];
    }
    return number < 0 ? "-" + grouped : grouped;
}

void ReceiptBookModel::set_entries(std::vector<BookEntry> entries) {
    // The reset tells attached views and the filter to drop their indexes. References and pointers
    // to the old entries must not be used after this call.
    beginResetModel();
    entries_ = std::move(entries);
    endResetModel();
}

int ReceiptBookModel::row_of(const std::string& id) const {
    // Gives a row of this model, or -1 when no entry has the id.
    const auto found = std::find_if(entries_.begin(), entries_.end(),
                                    [&](const BookEntry& entry) { return entry.id == id; });
    return found == entries_.end() ? -1 : static_cast<int>(found - entries_.begin());
}

int ReceiptBookModel::rowCount(const QModelIndex& parent) const {
    // A table's cells have no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : static_cast<int>(entries_.size());
}

int ReceiptBookModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumns;
}

QVariant ReceiptBookModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const BookEntry& shown = entry(index.row());
    switch (role) {
        case Qt::DisplayRole:
            switch (index.column()) {
                case kMinguoDate:
                    return QString::fromStdString(minguo_date(shown.date));
                case kDate:
                    return QString::fromStdString(iso_date(shown.date));
                case kNumber:
                    return qt(shown.number);
                case kBuyer:
                    return qt(shown.buyer);
                case kBuyerNumber:
                    return qt(shown.buyer_number);
                case kTotal:
                    return shown.total ? grouped_digits(*shown.total) : QString();
                case kOutcome:
                    return outcome_cell(shown);
            }
            return {};
        case Qt::TextAlignmentRole:
            return index.column() == kTotal ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                                            : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
        case Qt::ForegroundRole:
            // Voided receipts have files, so they pass this test and reach the grey below; failed,
            // interrupted and in-progress ones stop here.
            if (index.column() == kOutcome && !has_receipt(shown.outcome)) {
                return QBrush(QColor("#e0787a"));  // failed and unfinished stand out
            }
            if (index.column() == kOutcome && shown.outcome == Outcome::print_failed) {
                return QBrush(QColor("#e0b36a"));
            }
            if (shown.outcome == Outcome::voided) {
                return QBrush(QColor("#8a8f98"));  // the whole row: kept, but out of the sums
            }
            return {};
        case Qt::ToolTipRole:
            return tool_tip(shown);
    }
    return {};
}

QVariant ReceiptBookModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    // Headings are picked by column number, so their order must match the column constants used in
    // data().
    static const char* const kHeaders[kColumns] = {"民國日期", "日期", "號碼", "買受人",
                                                   "統一編號", "總額", "狀態"};
    return section >= 0 && section < kColumns ? QString::fromUtf8(kHeaders[section]) : QVariant();
}

ReceiptBookFilter::ReceiptBookFilter(ReceiptBookModel* model, QObject* parent)
    : QSortFilterProxyModel(parent), model_(model) {
    setSourceModel(model);
}

void ReceiptBookFilter::set_search_text(const QString& text) {
    // Lowered once here, which meets the precondition of holds for every row tested later.
    search_ = lower_latin(text.trimmed().toStdString());
    invalidateRowsFilter();
}

void ReceiptBookFilter::set_date_range(DateRange range) {
    range_ = range;
    invalidateRowsFilter();
}

const BookEntry& ReceiptBookFilter::entry(int row) const {
    // Sorting and filtering move rows, so the displayed row is mapped back before the model is
    // asked.
    return model_->entry(mapToSource(index(row, 0)).row());
}

std::vector<const BookEntry*> ReceiptBookFilter::shown_entries() const {
    std::vector<const BookEntry*> shown;
    shown.reserve(static_cast<std::size_t>(rowCount()));
    for (int row = 0; row < rowCount(); ++row) {
        // The pointers are borrowed from the model in display order; use them before the next
        // set_entries.
        shown.push_back(&entry(row));
    }
    return shown;
}

bool ReceiptBookFilter::filterAcceptsRow(int source_row, const QModelIndex&) const {
    const BookEntry& candidate = model_->entry(source_row);
    if (!range_.contains(candidate.date)) {
        return false;
    }
    // The empty check is needed: searching for nothing in an empty field counts as not found,
    // which would hide an entry with all three fields blank.
    return search_.empty() || holds(candidate.buyer, search_) || holds(candidate.number, search_) ||
           holds(candidate.buyer_number, search_);
}

bool ReceiptBookFilter::lessThan(const QModelIndex& left, const QModelIndex& right) const {
    const BookEntry& a = model_->entry(left.row());
    const BookEntry& b = model_->entry(right.row());
    // Equal values fall back to date and then sequence, so a descending sort by buyer lists each
    // buyer's newest receipt first.
    const auto by = [&](const auto& x, const auto& y) { return x != y ? x < y : earlier(a, b); };
    switch (left.column()) {
        case ReceiptBookModel::kNumber:
            return by(a.number, b.number);
        case ReceiptBookModel::kBuyer:
            // The locale comparison yields a negative, zero or positive number, so comparing it
            // with 0 orders the names and treats zero as a tie.
            return by(
                QString::fromStdString(a.buyer).localeAwareCompare(QString::fromStdString(b.buyer)),
                0);
        case ReceiptBookModel::kBuyerNumber:
            return by(a.buyer_number, b.buyer_number);
        case ReceiptBookModel::kTotal:
            // Unknown totals first.
            if (a.total.has_value() != b.total.has_value()) {
                return !a.total.has_value();
            }
            // Both totals are known or both unknown by now; two unknown ones are ordered by date.
            return a.total ? by(*a.total, *b.total) : earlier(a, b);
        case ReceiptBookModel::kOutcome:
            // Orders by the displayed text's bytes, not by the order of the enum.
            return by(outcome_text(a.outcome), outcome_text(b.outcome));
        default:
            // Both date columns land here, as they show the same date in two notations.
            return earlier(a, b);
    }
}

}  // namespace kestrune::receipt
