// The outcome line: what became of the last press, from the host's outcomes on "receipt_outcome"
// or the window's own texts, and the PDF opened through the launcher.
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "model/outcome_line.h"
#include "window_fixture.h"

namespace kestrune::window::testing {
namespace {

using channels::WholeNumber;

// Drives the real window and compares the plain text of its outcome line. Hand-made outcomes go
// onto the queue that SetUp adds to the host, and a call to window->aa() takes them off and puts
// the newest on the line. The texts about a press itself appear right after the click, with no
// pass in between. Whether the outcome channel exists is settled before open_window(), which is
// why SetUp adds it and one test erases it again ahead of opening.
channels::ReceiptOutcome outcome(bool issued, const std::string& number, const std::string& buyer,
                                 const std::string& total, const std::string& pdf,
                                 const std::string& reason) {
    channels::ReceiptOutcome result;
    result.set("結果",
               std::string(issued ? channels::kOutcomeIssued : channels::kOutcomeNotIssued));
    result.set("收據號碼", number);
    result.set("買受人", buyer);
    // The total goes in as ungrouped decimal text; the comma in 12,010 is put there by the line.
    result.set("總額", WholeNumber{total});
    result.set("PDF", pdf);
    result.set("原因", reason);
    return result;
}

class Outcome : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        host.queues["receipt_outcome"] = std::make_shared<channels::Queue>();
    }
    // The row is complete and its total, 1 x 12010, stays under the limit of 999,999, so the row
    // itself gives no cause for a question before the request is sent.
    void press_with_a_row() {
        type("商品名稱1", "茶具禮盒");
        type("商品數量1", "1");
        type("商品單價1", "12010");
        QTest::mouseClick(find<QPushButton>("輸出單據"), Qt::LeftButton);
    }
    QString line() const { return window->outcome_line->plain_text(); }
    channels::Queue& outcomes() { return host.queue("receipt_outcome"); }
};

TEST_F(Outcome, IssuedReceiptShowsNumberBuyerTotalAndOpensThePdf) {
    open_window();
    EXPECT_EQ(line(), "");
    press_with_a_row();
    EXPECT_EQ(line(), "收據開立中…");
    outcomes().put(
        outcome(true, "20261217-003", "王大明", "12010", "/tmp/收據/20261217-003.pdf", ""));
    window->aa();
    EXPECT_EQ(line(), "已開立 20261217-003 王大明 12,010 元 開啟 PDF");
    EXPECT_EQ(outcomes().size(), 0u);
    // Emitting the signal stands in for a click on the link. It carries only the word pdf; the
    // path that reaches the launcher comes from the outcome shown last.
    emit find<QLabel>("收據結果")->linkActivated("pdf");
    EXPECT_EQ(launcher->documents,
              std::vector<std::filesystem::path>{"/tmp/收據/20261217-003.pdf"});
}

TEST_F(Outcome, FailedReceiptShowsWhyAndNoLink) {
    open_window();
    press_with_a_row();
    outcomes().put(outcome(false, "", "王大明", "12010", "", "範本檔 /srv/收據.docx 不存在"));
    window->aa();
    EXPECT_EQ(line(), "收據未開立：範本檔 /srv/收據.docx 不存在");
    // Even if a link activation arrives, a failed receipt has no document to open.
    emit find<QLabel>("收據結果")->linkActivated("pdf");
    EXPECT_TRUE(launcher->documents.empty());
}

TEST_F(Outcome, TheNewestOfSeveralIsShown) {
    open_window();
    outcomes().put(outcome(false, "", "甲", "1", "", "第一張失敗"));
    outcomes().put(std::nullopt);  // an empty message is no outcome
    // The empty buyer drops out together with its space, and the sign stays before the grouped
    // digits: -1000 becomes -1,000.
    outcomes().put(outcome(true, "20261217-004", "", "-1000", "/tmp/a.pdf", ""));
    window->aa();
    EXPECT_EQ(line(), "已開立 20261217-004 -1,000 元 開啟 PDF");
}

TEST_F(Outcome, OutsideTextsAreShownAsTextNeverAsMarkup) {
    open_window();
    // The empty PDF path also takes the words 開啟 PDF off the line.
    outcomes().put(outcome(true, "20261217-005", "<b>A&B</b> 商行", "5", "", ""));
    window->aa();
    EXPECT_EQ(line(), "已開立 20261217-005 <b>A&B</b> 商行 5 元");
    outcomes().put(outcome(false, "", "", "0", "", "<a href=\"x\">點我</a>"));
    window->aa();
    EXPECT_EQ(line(), "收據未開立：<a href=\"x\">點我</a>");
}

TEST_F(Outcome, AnOutcomeNotAsAgreedSaysSo) {
    open_window();
    channels::ReceiptOutcome odd;
    // Only the result is set, so the number, buyer and total an issued receipt is shown with
    // cannot be read. The pass must turn that into a text and still re-arm the timer.
    odd.set("結果", std::string(channels::kOutcomeIssued));
    outcomes().put(odd);
    window->aa();
    EXPECT_TRUE(line().startsWith("收到的收據結果無法讀取")) << line().toStdString();
    EXPECT_TRUE(window->refresh_timer->isActive());
}

TEST_F(Outcome, PressWhileTheHostIsBusySaysItWasNotSent) {
    open_window();
    host.event("get_receipt").set();
    press_with_a_row();
    EXPECT_EQ(line(), "上一張收據還在開立中，這次沒有送出");
}

TEST_F(Outcome, WithoutAnOutcomeChannelTheLineSaysTheRequestWasSent) {
    host.queues.erase("receipt_outcome");
    open_window();
    press_with_a_row();
    EXPECT_EQ(line(), "已送出收據要求");
    window->aa();  // nothing to take: no failure, the refresh goes on
    EXPECT_TRUE(window->refresh_timer->isActive());
}

TEST_F(Outcome, StandaloneSaysTheRequestWasWrittenOut) {
    open_window(true);
    press_with_a_row();
    EXPECT_EQ(line(), "收據要求已寫到標準輸出（視窗單獨執行，沒有開立收據）");
    EXPECT_NE(standalone_output.str().find("茶具禮盒"), std::string::npos);
}

}  // namespace
}  // namespace kestrune::window::testing
