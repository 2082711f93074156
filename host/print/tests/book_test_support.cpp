/*
 * Feeds key events to widgets, draws one-page PDFs through Qt, and combines that drawing with
 * journal lines so that a test can fill a receipt folder. A receipt whose outcome is "issued" gets
 * its PDF first and its journal lines second; with another outcome the folder is not created here
 * and no PDF is drawn.
 */
#include "host/print/tests/book_test_support.h"

#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTest>
#include <stdexcept>

#include "common/testing/qt_application.h"
#include "host/print/tests/book_journal.h"

namespace kestrune::receipt::testing {

void type_into(QWidget* widget, const QString& text) {
    for (const QChar c : text) {
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

void write_text_pdf(const std::filesystem::path& file, const QString& text) {
    // Qt needs its application object before fonts can be used.
    kestrune::testing::qt_application();
    QPdfWriter pdf(QString::fromStdString(file.string()));
    pdf.setPageSize(QPageSize(QPageSize::A5));
    pdf.setPageOrientation(QPageLayout::Landscape);
    QPainter painter(&pdf);
    // QPainter reports a failed start only through isActive, for instance when the target folder
    // does not exist.
    if (!painter.isActive()) {
        throw std::runtime_error("cannot write the PDF " + file.string());
    }
    painter.setFont(QFont("AR PL UKai TW", 24));  // its glyphs map back to the text unambiguously
    painter.drawText(QRect(0, 0, pdf.width(), pdf.height()), Qt::AlignCenter, text);
}

std::string journal_receipt(const std::filesystem::path& folder, const std::string& buyer, int day,
                            long total, int number, const std::string& outcome) {
    if (outcome == "issued") {
        std::filesystem::create_directories(folder);
        write_text_pdf(receipt_pdf(folder, buyer, january(day), number),
                       QString::fromStdString(buyer));
    }
    return journal_receipt_lines(folder, buyer, january(day), total, number, outcome);
}

}  // namespace kestrune::receipt::testing
