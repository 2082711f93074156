/*
 * Prints a receipt's PDF and records the result in the journal beside that PDF. Success and
 * failure both fill one outcome and one journal line, which is appended after the attempt.
 */
#include "host/print/receipt_printer.h"

#include <exception>

#include "host/print/cups_printing.h"
#include "host/receipt/journal.h"

namespace kestrune::receipt {

ReceiptPrinter::ReceiptPrinter(PrintSettings settings, Warn warn)
    : settings_(std::move(settings)), warn_(std::move(warn)) {}

std::optional<PrintOutcome> ReceiptPrinter::after_issue(const IssuedReceipt& receipt) {
    if (!settings_.after_issue) {
        return std::nullopt;
    }
    return print(receipt.id, receipt.pdf);
}

PrintOutcome ReceiptPrinter::print(const std::string& id, const std::filesystem::path& pdf) {
    // Starts as a failure on the printer asked for; a job taken replaces it with the destination's
    // own name.
    PrintOutcome outcome{false, settings_.printer, 0, {}};
    nlohmann::ordered_json line = {{"id", id}};
    try {
        const PrintJob job = print_pdf(settings_.printer, pdf, pdf.stem().string());
        outcome = {true, job.printer, job.job, {}};
        line["event"] = "printed";
        line["printer"] = job.printer;
        line["job"] = job.job;
    } catch (const std::exception& failure) {
        outcome.reason = failure.what();
        line["event"] = "print failed";
        line["printer"] = settings_.printer;
        line["reason"] = outcome.reason;
        warn_("the receipt " + pdf.string() + " was not printed: " + outcome.reason);
    }
    // Caught separately, so a journal that cannot be written leaves the outcome of the print as it
    // was.
    try {
        Journal(pdf.parent_path()).append(line);
    } catch (const std::exception& failure) {
        // Bytes that are not valid UTF-8 are replaced, since dump() would otherwise throw out of
        // this handler.
        warn_(std::string(failure.what()) + "; journal entry: " +
              line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
    }
    return outcome;
}

}  // namespace kestrune::receipt
