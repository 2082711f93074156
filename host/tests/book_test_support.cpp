/*
 * Builds fixtures for tests: a shared Qt application, simulated typing, small PDFs, and journal
 * entries for receipts that were never really produced. The journal helper fills in a sample
 * request, appends a received line and then an outcome line under the same id, and draws a PDF
 * only for an issued receipt. Drawing text needs the application to exist, so the PDF helper
 * creates it first.
 */
#include "host/tests/book_test_support.h"

#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTest>
#include <cstdio>
#include <stdexcept>

#include "host/journal.h"
#include "host/request_json.h"
#include "host/tests/sample_request.h"

namespace kestrune::receipt::testing {

QApplication& application() {
    // QApplication keeps references to argc and argv, so they must live as long as it does; hence
    // the statics. The application is never deleted, so no destructor runs at exit.
    static int argc = 1;
    static char name[] = "receipt_book_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

void type_into(QWidget* widget, const QString& text) {
    // Goes by UTF-16 unit, so a character beyond the basic plane arrives as two key events.
    for (const QChar c : text) {
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

void write_text_pdf(const std::filesystem::path& file, const QString& text) {
    application();
    QPdfWriter pdf(QString::fromStdString(file.string()));
    pdf.setPageSize(QPageSize(QPageSize::A5));
    pdf.setPageOrientation(QPageLayout::Landscape);
    // Declared after the writer, so it is destroyed first and finishes the page while the writer
    // still exists.
    QPainter painter(&pdf);
    if (!painter.isActive()) {
        throw std::runtime_error("cannot write the PDF " + file.string());
    }
    painter.setFont(QFont("AR PL UKai TW", 24));  // its glyphs map back to the text unambiguously
    painter.drawText(QRect(0, 0, pdf.width(), pdf.height()), Qt::AlignCenter, text);
}

std::string journal_receipt(const std::filesystem::path& folder, const std::string& buyer, int day,
                            long total, int number, const std::string& outcome) {
    // Shared by all folders, so ids stay unique within the process.
    static int sequence = 0;
    const std::string id = "test-" + std::to_string(++sequence);
    channels::ReceiptRequest request = sample_request();
    request.set("買受人", buyer);
    request.set("品名", std::vector<std::string>{"文具"});
    request.set("數量", numbers({"1"}));
    // With one item of quantity 1, the unit price is also the receipt's total.
    request.set("單件價格", std::vector<channels::WholeNumber>{{std::to_string(total)}});
    request.set("年", channels::WholeNumber{"2026"});
    request.set("月", channels::WholeNumber{"1"});
    request.set("日", channels::WholeNumber{std::to_string(day)});
    char base[64];
    // Day 4 and number 1 give "20260104-001-".
    std::snprintf(base, sizeof base, "202601%02d-%03d-", day, number);
    const std::filesystem::path docx = folder / (base + buyer + ".docx");
    const std::filesystem::path pdf = folder / (base + buyer + ".pdf");
    const Journal journal(folder);
    journal.append({{"id", id},
                    {"event", "received"},
                    {"request", request_to_json(request)},
                    {"docx", docx.string()},
                    {"pdf", pdf.string()}});
    if (outcome == "issued") {
        // The docx is only named in the journal, not created.
        write_text_pdf(pdf, QString::fromStdString(buyer));
        journal.append(
            {{"id", id}, {"event", "issued"}, {"docx", docx.string()}, {"pdf", pdf.string()}});
    } else if (outcome == "failed") {
        journal.append({{"id", id}, {"event", "failed"}, {"reason", "the office stopped"}});
    } else {
        // Any other outcome becomes the event name as it stands.
        journal.append({{"id", id}, {"event", outcome}});
    }
    return id;
}

}  // namespace kestrune::receipt::testing
