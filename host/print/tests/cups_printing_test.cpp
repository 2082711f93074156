// Printing through a real print server (private_cups.h): what reaches the printer, the
// printers it offers, the ones that cannot print, and the journal lines of ReceiptPrinter.
#include "host/print/cups_printing.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "common/testing/test_support.h"
#include "host/print/receipt_printer.h"
#include "host/print/tests/book_test_support.h"
#include "host/print/tests/private_cups.h"
#include "host/receipt/journal.h"

namespace kestrune::receipt {
namespace {

namespace fs = std::filesystem;
using kestrune::testing::ScratchFolder;
using ::testing::HasSubstr;
using testing::private_cups;
using testing::PrivateCups;
using Json = nlohmann::ordered_json;

// Each test gets its own scratch folder and PDF but shares one print server with the others, so
// what a test finds at a printer depends on the clearing in SetUp.
class CupsPrinting : public ::testing::Test {
  protected:
    void SetUp() override {
        cups_ = &private_cups();
        // wait_for_print accepts a non-empty file with an empty queue. A file left by an earlier
        // test would satisfy it before this test's job had arrived.
        cups_->clear_printed();
        pdf_ = temp_ / "20260105-001-山河文具行.pdf";
        testing::write_text_pdf(pdf_, "山河文具行");
    }

    // Reads the journal in the folder that holds pdf_ and keeps its entries in reading order. The
    // second callback discards whatever it is given, so a test notices an unreadable entry only
    // through the line count.
    std::vector<Json> journal_lines() const {
        std::vector<Json> lines;
        Journal(temp_.path())
            .read([&](Json&& line) { lines.push_back(std::move(line)); },
                  [](const std::string&) {});
        return lines;
    }

    PrivateCups* cups_ = nullptr;
    ScratchFolder temp_;
    fs::path pdf_;
};

TEST_F(CupsPrinting, OffersTheServersPrintersWithTheDefaultMarked) {
    const std::vector<PrinterDestination> destinations = printer_destinations();
    // Asserted rather than expected, because the indexes below would run past the end of a shorter
    // list.
    ASSERT_EQ(destinations.size(), 3u);
    EXPECT_EQ(destinations[0].name, "rejecting");
    EXPECT_EQ(destinations[1].name, "stopped");
    EXPECT_EQ(destinations[2].name, PrivateCups::kPrinter);
    EXPECT_TRUE(destinations[2].is_default);
    EXPECT_FALSE(destinations[0].is_default || destinations[1].is_default);
    EXPECT_EQ(destinations[2].description, std::string(PrivateCups::kPrinter) + " (test)");
}

TEST_F(CupsPrinting, TheReceiptReachesThePrinterOnA5Landscape) {
    const PrintJob job = print_pdf(PrivateCups::kPrinter, pdf_, "20260105-001-山河文具行");
    EXPECT_EQ(job.printer, PrivateCups::kPrinter);
    EXPECT_GT(job.job, 0);
    // Printing goes on after print_pdf returns. The wait must come before pdfinfo, which could
    // otherwise find the file missing or half written.
    EXPECT_THAT(cups_->wait_for_print(PrivateCups::kPrinter), HasSubstr("山河文具行"));
    const std::string info = kestrune::testing::output_of(
        {"pdfinfo", cups_->printed_file(PrivateCups::kPrinter).string()});
    EXPECT_THAT(info, HasSubstr("(A5)"));
    // A landscape page on A5 paper fed short edge first: the page is turned a quarter.
    EXPECT_THAT(info, ::testing::ContainsRegex("Page rot: +(90|270)"));
}

TEST_F(CupsPrinting, NoPrinterNamedMeansTheDefaultPrinter) {
    // The returned job carries the name the empty string was resolved to, not the empty string
    // itself.
    EXPECT_EQ(print_pdf("", pdf_, "receipt").printer, PrivateCups::kPrinter);
    EXPECT_THAT(cups_->wait_for_print(PrivateCups::kPrinter), HasSubstr("山河文具行"));
}

TEST_F(CupsPrinting, PrintersThatCannotPrintAreRefusedWithTheReason) {
    struct Refusal {
        std::string printer;
        fs::path pdf;
        std::string says;
    };
    // The first three rows vary the printer and keep a good PDF; the last keeps a working printer
    // and names a file that was not created, so its refusal can only be about the file.
    const std::vector<Refusal> refusals = {
        {"stopped", pdf_, "\"stopped\" is stopped (Paused by the test)"},
        {"rejecting", pdf_, "\"rejecting\" does not accept jobs"},
        {"沒有這台", pdf_, "\"沒有這台\" does not exist"},
        {PrivateCups::kPrinter, temp_ / "不見了.pdf", "不見了.pdf is missing"},
    };
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.printer);
        try {
            print_pdf(refusal.printer, refusal.pdf, "receipt");
            // Reached only when print_pdf did not throw. ADD_FAILURE records this without ending
            // the test, so the remaining rows still run.
            ADD_FAILURE() << "printed";
        } catch (const PrintError& error) {
            EXPECT_THAT(error.what(), HasSubstr(refusal.says));
        }
    }
    // The stopped queue holds no job that would come out once it is started again.
    EXPECT_TRUE(
        kestrune::testing::output_of({"env", cups_->environment(), "lpstat", "-o"}).empty());
}

TEST_F(CupsPrinting, AServerThatDoesNotAnswerIsAPrintErrorAndNoPrinters) {
    // libcups reads CUPS_SERVER once per thread: ask from a thread of its own.
    const std::string saved = std::getenv("CUPS_SERVER");
    ::setenv("CUPS_SERVER", (temp_ / "no-server.sock").c_str(), 1);
    std::string failure;
    // Starts at a value other than the expected 0, so the check below passes only if the thread
    // really stored a result.
    std::size_t printers = 99;
    // The thread starts after the variable is changed and is joined before it is restored, so both
    // calls see the missing socket. Only PrintError is caught: another exception leaving the
    // thread would end the whole test program.
    std::thread([&] {
        printers = printer_destinations().size();
        try {
            print_pdf("", pdf_, "receipt");
        } catch (const PrintError& error) {
            failure = error.what();
        }
    }).join();
    ::setenv("CUPS_SERVER", saved.c_str(), 1);
    EXPECT_EQ(printers, 0u);
    // If nothing was thrown, failure is still empty and this check fails, so it also proves that
    // the error was raised.
    EXPECT_THAT(failure, HasSubstr("printer"));
}

TEST_F(CupsPrinting, ReceiptPrinterJournalsEachPrintUnderTheReceiptsId) {
    std::vector<std::string> warnings;
    const Warn warn = [&](const std::string& message) { warnings.push_back(message); };
    // With printing switched off, after_issue gives no outcome at all, which differs from an
    // outcome whose printed is false.
    ReceiptPrinter off({false, PrivateCups::kPrinter}, warn);
    EXPECT_FALSE(off.after_issue({"r-0", {}, pdf_}).has_value());

    ReceiptPrinter printer({true, PrivateCups::kPrinter}, warn);
    const std::optional<PrintOutcome> printed = printer.after_issue({"r-1", {}, pdf_});
    ASSERT_TRUE(printed.has_value());
    EXPECT_TRUE(printed->printed);
    EXPECT_THAT(cups_->wait_for_print(PrivateCups::kPrinter), HasSubstr("山河文具行"));

    // The same ReceiptPrinter goes on with a new printer, so the next call shows that changed
    // settings take effect without building another one.
    printer.set_settings({true, "stopped"});
    const PrintOutcome failed = printer.print("r-1", pdf_);
    EXPECT_FALSE(failed.printed);
    EXPECT_THAT(failed.reason, HasSubstr("is stopped"));
    // All three calls share this list. One entry means that neither the switched-off call nor the
    // successful print warned.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_THAT(warnings[0], HasSubstr("was not printed"));

    const std::vector<Json> lines = journal_lines();
    // Two lines for three calls: the print of r-1, then its failure. The switched-off call for r-0
    // left none.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["id"], "r-1");
    EXPECT_EQ(lines[0]["event"], "printed");
    EXPECT_EQ(lines[0]["printer"], PrivateCups::kPrinter);
    EXPECT_EQ(lines[0]["job"], printed->job);
    EXPECT_EQ(lines[1]["event"], "print failed");
    EXPECT_EQ(lines[1]["printer"], "stopped");
    EXPECT_EQ(lines[1]["reason"], failed.reason);
    EXPECT_TRUE(fs::exists(pdf_));  // the receipt stands
}

}  // namespace
}  // namespace kestrune::receipt
