// The output button: the request typed into the real window, the hand-off, the busy caption.
#include <QPushButton>
#include <QTest>
#include <future>
#include <thread>

#include "window_fixture.h"

namespace kestrune::window::testing {
namespace {

using channels::WholeNumber;

// Types into the real window, clicks 輸出單據 and checks the request on the get_receipt queue, the
// questions put to the asker and the button's caption. The host's get_receipt event means busy:
// the tests set and clear it in the host's place, and while it is set a press is dropped and each
// window->aa() pass moves the caption one step. A standalone window uses neither queue nor event
// and writes its request as a line of text instead.
class Output : public WindowTest {
  protected:
    void press() { QTest::mouseClick(find<QPushButton>("輸出單據"), Qt::LeftButton); }
};

TEST_F(Output, PressPutsTheTypedRequestOnGetReceipt) {
    open_window();
    type("買受人", "王小明");
    type("統一編號", "1234");
    type("商品名稱1", "原子筆");
    // A full-width digit is read as a number, so the request carries a plain 3.
    type("商品數量1", "３");
    type("商品單價1", "25");
    type("商品數量2", "2");  // quantity only: skipped
    type("商品名稱3", "筆記本");
    type("商品數量3", "2.5");  // unreadable: left out whole
    type("商品單價3", "10");
    // Both numbers without a name still make a row; its name is sent as an empty text.
    type("商品數量4", "2");
    type("商品單價4", "30");
    // A name alone also makes a row, with quantity and price sent as 0.
    type("商品名稱5", "贈品");
    // This row pushes the total over the limit: 3 x 25 + 2 x 30 + 0 + 1000000 x 1 = 1,000,135. Row
    // 3 adds nothing, since it is left out.
    type("商品數量6", "1000000");
    type("商品單價6", "1");
    press();
    // Rows that hold something but stay off the receipt, the total over the limit and the short
    // buyer number are asked about first; 仍要開立 sends the request of today's form.
    ASSERT_EQ(asker->questions.size(), 1u);
    // All reasons arrive in one question: the buyer number, then the rows by their place in the
    // form, then the total.
    EXPECT_EQ(asker->last_reasons(),
              (QStringList{"買受人統一編號是 8 位數字，這裡有 4 位",
                           "第 2 列只有數量，沒有品名和單價，這一列不會印在收據上",
                           "第 3 列的數量不是整數，這一列不會印在收據上",
                           "總額 1,000,135 元超過上限 999,999 元"}));
    ASSERT_EQ(host.queue("get_receipt").size(), 1u);
    const channels::Message message = host.queue("get_receipt").get();
    ASSERT_TRUE(message.has_value());
    EXPECT_EQ(message->get<std::string>("買受人"), "王小明");
    EXPECT_EQ(message->get<std::string>("買受人統一編號"), "1234");
    // Rows 1, 4, 5 and 6 remain. The three lists must stay aligned, because a row is told only by
    // its index in them.
    EXPECT_EQ(message->get<std::vector<std::string>>("品名"),
              (std::vector<std::string>{"原子筆", "", "贈品", ""}));
    EXPECT_EQ(message->get<std::vector<WholeNumber>>("數量"),
              (std::vector<WholeNumber>{{"3"}, {"2"}, {"0"}, {"1000000"}}));
    EXPECT_EQ(message->get<std::vector<WholeNumber>>("單件價格"),
              (std::vector<WholeNumber>{{"25"}, {"30"}, {"0"}, {"1"}}));
    EXPECT_EQ(host.queue("end").size(), 0u);
}

TEST_F(Output, SevenEmptyRowsStillSendARequestOnceConfirmed) {
    open_window();
    press();
    // The asker's answer is left at its default, which lets the request through.
    ASSERT_EQ(asker->questions.size(), 1u);
    EXPECT_EQ(asker->last_reasons(), QStringList{"沒有任何一列會印在收據上，收據上不會有品項"});
    const channels::Message message = host.queue("get_receipt").get();
    ASSERT_TRUE(message.has_value());
    EXPECT_TRUE(message->get<std::vector<std::string>>("品名").empty());
    // Without rows the lists are empty, but their keys are still sent.
    EXPECT_EQ(message->entries().size(), 13u);
}

TEST_F(Output, OptionsTravelWithTheRequest) {
    open_window();
    // A click flips an option: the date starts on and goes off, the seal starts off and goes on,
    // and the third keeps its starting value.
    QTest::mouseClick(find<QWidget>("日期"), Qt::LeftButton);
    QTest::mouseClick(find<QWidget>("負責人章"), Qt::LeftButton);
    press();
    const channels::Message message = host.queue("get_receipt").get();
    EXPECT_FALSE(message->get<bool>("顯示日期"));
    EXPECT_TRUE(message->get<bool>("顯示負責人章"));
    EXPECT_FALSE(message->get<bool>("顯示免用統一發票章"));
}

TEST_F(Output, PressWhileTheHostIsBusySendsNothing) {
    open_window();
    type("商品名稱1", "筆");
    host.event("get_receipt").set();
    press();
    EXPECT_EQ(host.queue("get_receipt").size(), 0u);
    EXPECT_TRUE(asker->questions.empty());  // ignored before anything is asked
    host.event("get_receipt").clear();
    // A row with only a name is a valid row, so this first press asks nothing.
    press();
    press();  // until the host sets the event, each press queues one more request
    EXPECT_EQ(host.queue("get_receipt").size(), 2u);
    ASSERT_EQ(asker->questions.size(), 1u);  // the second, a repeat of the first, was confirmed
}

TEST_F(Output, MissingGetReceiptChannelSendsNothingAndTheWindowGoesOn) {
    host.queues.erase("get_receipt");
    open_window();
    ::testing::internal::CaptureStderr();
    press();
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("get_receipt"), std::string::npos);
    EXPECT_EQ(host.queue("end").size(), 0u);
    // With the event gone too, the pass cannot tell whether the host is busy.
    host.events.erase("get_receipt");
    window->aa();  // the busy display fails quietly and the caption stays
    EXPECT_EQ(caption(), "輸出單據");
    EXPECT_TRUE(window->refresh_timer->isActive());
}

TEST_F(Output, StandaloneWritesOneLineAndTouchesNoChannel) {
    // A fixed day makes the whole written line predictable, down to its last three entries.
    today = std::make_shared<QDate>(2025, 1, 4);
    open_window(true);
    type("買受人", "王小明");
    type("商品名稱1", "筆");
    type("商品數量1", "3");
    type("商品單價1", "25");
    press();
    EXPECT_EQ(standalone_output.str(),
              "{'版本': '正式版', '買受人': '王小明', '買受人統一編號': '', '品名': ['筆'], "
              "'數量': [3], '單件價格': [25], '存檔路徑': 'C:/Kestrune/免用統一發票收據/', "
              "'顯示免用統一發票章': False, '顯示負責人章': False, '顯示日期': True, "
              "'年': 2025, '月': 1, '日': 4}\n");
    EXPECT_EQ(host.queue("get_receipt").size(), 0u);
    host.event("get_receipt").set();  // not the window's: the standalone caption never moves
    window->aa();
    EXPECT_EQ(caption(), "輸出單據");
}

TEST_F(Output, CaptionCyclesWhileAHostThreadWorksAndReturnsWithinOnePass) {
    open_window();
    std::promise<void> finish;
    std::promise<void> started;
    std::thread host_worker([this, done = finish.get_future(), &started]() mutable {
        host.event("get_receipt").set();
        // Signalled only after the event is set, so the first pass below is sure to find the host
        // busy.
        started.set_value();
        done.wait();
        host.event("get_receipt").clear();
    });
    started.get_future().wait();
    // Five passes cover the wrap from three dots back to one.
    const char* expected[] = {"輸出中.", "輸出中..", "輸出中...", "輸出中.", "輸出中.."};
    for (const char* text : expected) {
        window->aa();
        EXPECT_EQ(caption(), text);
    }
    // The worker waits for this before it clears the event; joining first would hang.
    finish.set_value();
    // Once joined, the event is certainly clear, so a single pass must bring the caption back.
    host_worker.join();
    window->aa();
    EXPECT_EQ(caption(), "輸出單據");
}

TEST_F(Output, CaptionMovesOnTheRealTimer) {
    open_window();
    host.event("get_receipt").set();
    // Two dots take at least two passes from the idle caption, so this also shows that the timer
    // fires again after its first pass.
    QTRY_COMPARE_WITH_TIMEOUT(caption(), QString("輸出中.."), 3000);
    host.event("get_receipt").clear();
    QTRY_COMPARE_WITH_TIMEOUT(caption(), QString("輸出單據"), 2000);
}

}  // namespace
}  // namespace kestrune::window::testing
