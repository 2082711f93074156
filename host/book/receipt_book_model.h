// The receipt book as a Qt table: ReceiptBookModel shows the entries of receipt_book.h one row
// each, ReceiptBookFilter is the sort and filter proxy the book window shows them through.
//
// Columns: 民國日期 ("115/01/05"), 日期 ("2026-01-05"), 號碼, 買受人, 統一編號, 總額 ("2,730",
// right-aligned), 狀態 ("已開立", ...; a voided receipt "作廢：<reason>"; a request with a
// replacement adds "（已重開為 20260107-002）", or "（重新開立中）" while it is being issued). A
// voided row is shown greyed. A row's tool tip tells the reason of a failure or a void, the PDF
// and the request it issued again or that issued it again.
//
// The filter keeps the rows whose buyer, number or 統一編號 holds the search text (Latin letters
// in any case) and whose date is in the date range; it sorts by any column, comparing the
// entries' own values (dates as dates, totals as numbers), rows of one date newest first.
//
// Thread rule: the GUI thread.
#pragma once

#include <QAbstractTableModel>
#include <QSortFilterProxyModel>
#include <string>
#include <vector>

#include "host/book/receipt_book.h"

namespace kestrune::receipt {

class ReceiptBookModel : public QAbstractTableModel {
  public:
    enum Column { kMinguoDate, kDate, kNumber, kBuyer, kBuyerNumber, kTotal, kOutcome, kColumns };

    explicit ReceiptBookModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

    // Shows `entries` (in their order) instead of the rows shown so far.
    void set_entries(std::vector<BookEntry> entries);
    const BookEntry& entry(int row) const { return entries_.at(static_cast<std::size_t>(row)); }
    // The row of the entry `id`, or -1.
    int row_of(const std::string& id) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

  private:
    std::vector<BookEntry> entries_;
};

class ReceiptBookFilter : public QSortFilterProxyModel {
  public:
    explicit ReceiptBookFilter(ReceiptBookModel* model, QObject* parent = nullptr);

    void set_search_text(const QString& text);
    void set_date_range(DateRange range);

    // The entry shown in `row` of this proxy.
    const BookEntry& entry(int row) const;
    // The entries shown, in the order shown.
    std::vector<const BookEntry*> shown_entries() const;

  protected:
    bool filterAcceptsRow(int source_row, const QModelIndex& source_parent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

  private:
    ReceiptBookModel* model_;
    std::string search_;  // UTF-8, Latin letters in lower case
    DateRange range_;
};

// `number` with a comma between each three digits ("-1,234,567").
QString grouped_digits(const mpz_class& number);

}  // namespace kestrune::receipt
