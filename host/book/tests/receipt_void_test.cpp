// 作廢 on PDFs made in the test: every page of a longer receipt marked with its text kept, and a
// PDF that cannot be read refused with a clear message, leaving the folder and the journal as
// they were.
#include "host/book/receipt_void.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include "common/testing/qt_application.h"
#include "common/testing/test_support.h"
#include "host/book/receipt_book.h"
#include "host/print/tests/book_journal.h"
#include "host/receipt/journal.h"

namespace kestrune::receipt {
namespace {

namespace fs = std::filesystem;
using kestrune::testing::ScratchFolder;
using ::testing::HasSubstr;
using ::testing::Not;

const Warn kQuiet = [](const std::string&) {};

// A receipt of two pages, A4 portrait (unlike the mark's first guess), with a line on each.
void write_two_page_pdf(const fs::path& file) {
    QPdfWriter pdf(QString::fromStdString(file.string()));
    pdf.setPageSize(QPageSize(QPageSize::A4));
    QPainter painter(&pdf);
    ASSERT_TRUE(painter.isActive());
    painter.setFont(QFont("AR PL UKai TW", 20));
    painter.drawText(QRect(0, 0, pdf.width(), pdf.height() / 4), Qt::AlignCenter, "第一頁明細");
    pdf.newPage();
    painter.drawText(QRect(0, 0, pdf.width(), pdf.height() / 4), Qt::AlignCenter, "第二頁合計");
}

class ReceiptVoidTest : public ::testing::Test {
  protected:
    ReceiptVoidTest() { kestrune::testing::qt_application(); }

    fs::path folder() const { return temp_ / "收據"; }
    fs::path pdf() const { return testing::receipt_pdf(folder(), "山河文具行", "2026-01-05", 1); }

    // The receipt 20260105-001 journalled as issued, its PDF written by `write`.
    void issue(const std::function<void(const fs::path&)>& write) {
        testing::journal_receipt_lines(folder(), "山河文具行", "2026-01-05", 300, 1);
        write(pdf());
    }

    ScratchFolder temp_;
};

TEST_F(ReceiptVoidTest, MarksEveryPageAndKeepsItsText) {
    issue(write_two_page_pdf);
    const VoidedReceipt voided = void_receipt(folder(), "20260105-001", "  數量打錯\n", kQuiet);
    EXPECT_EQ(voided.pdf, folder() / "20260105-001-山河文具行-作廢.pdf");
    EXPECT_EQ(voided.number, "20260105-001");
    ASSERT_EQ(kestrune::testing::pdf_page_count(voided.pdf), 2);
    for (const auto& [page, text] : {std::pair{1, "第一頁明細"}, std::pair{2, "第二頁合計"}}) {
        SCOPED_TRACE(page);
        const std::string shown = kestrune::testing::pdf_text(voided.pdf, page);
        EXPECT_THAT(shown, HasSubstr(text));
        EXPECT_THAT(shown, HasSubstr("作廢"));
        EXPECT_THAT(shown, HasSubstr("作廢原因：數量打錯"));  // blanks at either end dropped
    }
    EXPECT_THAT(kestrune::testing::pdf_text(pdf()), Not(HasSubstr("作廢")));
    const std::vector<BookEntry> book = read_receipt_book(folder(), kQuiet);
    ASSERT_EQ(book.size(), 1u);
    EXPECT_EQ(book[0].void_reason, "數量打錯");
    EXPECT_THROW(void_receipt(folder(), "20260105-001", "again", kQuiet), VoidRefused);
}

TEST_F(ReceiptVoidTest, APdfThatCannotBeReadIsRefusedAndNothingIsWritten) {
    issue([](const fs::path& file) { kestrune::testing::write_file(file, "%PDF-1.4 cut sh"); });
    const std::string journal = kestrune::testing::read_file(Journal(folder()).file());
    const std::vector<std::string> files = kestrune::testing::folder_listing(folder());
    try {
        void_receipt(folder(), "20260105-001", "打錯", kQuiet);
        FAIL() << "a PDF that cannot be read was marked";
    } catch (const VoidRefused&) {
        FAIL() << "a damaged PDF is a failure, not a refusal";
    } catch (const std::runtime_error& failure) {
        EXPECT_THAT(failure.what(), HasSubstr("cannot mark the receipt's PDF as 作廢"));
    }
    EXPECT_EQ(kestrune::testing::read_file(Journal(folder()).file()), journal);
    EXPECT_EQ(kestrune::testing::folder_listing(folder()), files);
}

}  // namespace
}  // namespace kestrune::receipt
