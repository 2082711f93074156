// What the receipt book's tests share: PDFs drawn by Qt (a receipt's PDF without starting the
// office), and journals of issued receipts.
#pragma once

#include <QString>
#include <QWidget>
#include <filesystem>
#include <string>

namespace kestrune::receipt::testing {

// Types `text` into `widget` key by key, as the keyboard (or an input method, for Chinese) would
// deliver it.
void type_into(QWidget* widget, const QString& text);

// Writes a one-page A5 landscape PDF showing `text`, as a receipt's PDF stands in the folder.
void write_text_pdf(const std::filesystem::path& file, const QString& text);

// journal_receipt_lines (book_journal.h) on 2026-01-`day`, and for an issued receipt its PDF
// (write_text_pdf, showing the buyer).
std::string journal_receipt(const std::filesystem::path& folder, const std::string& buyer, int day,
                            long total, int number, const std::string& outcome = "issued");

}  // namespace kestrune::receipt::testing
