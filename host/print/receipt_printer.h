// Printing issued receipts on paper, and the journal lines that say how it went.
//
// One print is one job for the receipt's PDF on the chosen printer (the settings' printer, else
// the system's default printer), A5 landscape (cups_printing.h). Its outcome is appended to the
// journal of the receipt's folder under the receipt's id: "printed" with the printer and the
// server's job id once the printer's queue has taken the job, or "print failed" with the printer
// asked for and the reason. "printed" says the queue took the job: a printer that jams later
// shows it in the desktop's printer queue, not here.
//
// A print never fails or hides the receipt: its files and its "issued" line stand whatever the
// printer does, and the receipt can be printed again from the receipt book (重印). Appending
// needs no hold on the folder (journal.h), so the book prints while the window issues.
//
// Thread rule: one caller at a time.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "host/receipt/issued_receipt.h"
#include "host/receipt/receipt_settings.h"

namespace kestrune::receipt {

struct PrintOutcome {
    bool printed = false;
    std::string printer;  // the printer that took the job, or the one asked for ("" the default)
    int job = 0;          // the server's job id when printed
    std::string reason;   // why not, when not printed
};

class ReceiptPrinter {
  public:
    // `warn` receives each print that failed and each journal line that cannot be written.
    ReceiptPrinter(PrintSettings settings, Warn warn);

    // 開立後列印: prints `receipt` when the setting is on; nothing (nullopt) when it is off.
    std::optional<PrintOutcome> after_issue(const IssuedReceipt& receipt);

    // Prints the receipt `id` whose PDF is `pdf`, journals the outcome and returns it. Never
    // throws.
    PrintOutcome print(const std::string& id, const std::filesystem::path& pdf);

    const PrintSettings& settings() const { return settings_; }
    void set_settings(PrintSettings settings) { settings_ = std::move(settings); }

  private:
    PrintSettings settings_;
    Warn warn_;
};

}  // namespace kestrune::receipt
