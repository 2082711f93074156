// The question before issuing: what a press asks about (rows left out, the total, no items, the
// buyer's number, a repeat), that only 仍要開立 sends, and the real dialog answered by keys and
// clicks.
#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <array>

#include "common/tests/uniform_number_cases.h"
#include "window_fixture.h"

namespace kestrune::window::testing {
namespace {

using channels::WholeNumber;
using Row = std::array<QString, 3>;  // name, quantity, unit price

// Drives the window through its real widgets, found by object name. Tests open the window
// themselves, so they can set up the host or the asker first.
class IssueQuestion : public WindowTest {
  protected:
    void press() { QTest::mouseClick(find<QPushButton>("輸出單據"), Qt::LeftButton); }
    // Types `rows` from row 1 on; an empty text leaves its cell empty.
    void type_rows(const std::vector<Row>& rows) {
        // The number advances for an empty row too, so {kPen, {}, {...}} fills rows 1 and 3 and
        // leaves row 2 blank on screen.
        int number = 1;
        for (const Row& row : rows) {
            const QString n = QString::number(number++);
            const char* columns[] = {"商品名稱", "商品數量", "商品單價"};
            for (int column = 0; column < 3; ++column) {
                // A text of blanks is not empty and does get typed; the cases with " " in a cell
                // depend on that.
                if (!row[column].isEmpty()) {
                    type(columns[column] + n, row[column]);
                }
            }
        }
    }
    // Takes one request off the queue, so a second call sees the next one and a size check must
    // come before it. With nothing sent the list is empty and get() is not called.
    std::vector<std::string> sent_names() {
        std::vector<std::string> names;
        if (host.queue("get_receipt").size() > 0) {
            names = host.queue("get_receipt").get()->get<std::vector<std::string>>("品名");
        }
        return names;
    }
    // Asks the window for its own focus child, which Qt keeps even while the window is not active,
    // so these tests need not wait for activation.
    QString focused() const {
        QWidget* widget = window->app->focusWidget();
        return widget ? widget->objectName() : QString();
    }
    QString outcome() const { return find<QLabel>("收據結果")->text(); }
};

// What the rows hold, and what one press does with them while the operator answers 取消:
// no question means the request went out; a question means nothing did.
struct RowsCase {
    // Printed by PrintTo when a case fails, so the report names the case instead of dumping the
    // struct.
    const char* label;
    std::vector<Row> rows;
    QStringList reasons;  // empty: no question
    // Left empty where a reason belongs to no single field, as with the total; the focus is then
    // not checked.
    QString focus;        // the field focused for the question
};

void PrintTo(const RowsCase& c, std::ostream* out) {
    *out << c.label;
}

class PressedRows : public IssueQuestion, public ::testing::WithParamInterface<RowsCase> {};

TEST_P(PressedRows, AskWhenTheReceiptWouldDifferFromTheScreen) {
    open_window();
    // The operator is set to refuse, so a request found in the queue can only have gone out
    // without a question.
    asker->answer = false;
    type_rows(GetParam().rows);
    press();
    if (GetParam().reasons.isEmpty()) {
        EXPECT_TRUE(asker->questions.empty()) << asker->last_reasons().join("\n").toStdString();
        EXPECT_EQ(host.queue("get_receipt").size(), 1u);
        return;
    }
    // All reasons are gathered into one question, and the size is asserted first because the next
    // line indexes the list.
    ASSERT_EQ(asker->questions.size(), 1u);
    EXPECT_EQ(asker->questions[0].confirm, "仍要開立");
    // Compares the whole list, so the order of the reasons counts as well: rows from top to
    // bottom, then what concerns the receipt as a whole.
    EXPECT_EQ(asker->last_reasons(), GetParam().reasons);
    EXPECT_EQ(host.queue("get_receipt").size(), 0u);
    if (!GetParam().focus.isEmpty()) {
        EXPECT_EQ(focused(), GetParam().focus);
    }
    // Refusing is reported in the window too, so the operator can see that no receipt was made and
    // nothing typed was lost.
    EXPECT_EQ(outcome(), "收據未開立：已取消，畫面上的內容都還在");
}

// A valid row worth 2 × 30 = 60. Placed first, it keeps the "no items" reason out of the other
// cases and adds 60 to their totals.
const Row kPen = {"筆", "2", "30"};

// The limit is inclusive: 60 + 999939 = 999999 passes, while 60 + 1000 × 1000 = 1000060 is asked
// about. In huge_numbers the sum is 100000000000000000059, beyond 64 bits, and the question gives
// its 21 digits as a count. A name alone passes as a note, but a name with an unreadable number
// leaves the row out. Where the name is missing the focus goes to the name cell, otherwise to the
// first unreadable number.
INSTANTIATE_TEST_SUITE_P(
    Rows, PressedRows,
    ::testing::Values(
        RowsCase{"all_whole_numbers", {kPen, {"茶具禮盒", "1", "2650"}}, {}, ""},
        RowsCase{"full_width_digits", {{"筆", "３", "２５"}}, {}, ""},
        RowsCase{"name_only_is_a_note", {kPen, {"贈品", "", ""}}, {}, ""},
        RowsCase{"blanks_only_hold_nothing", {kPen, {"", " ", ""}, {" ", "", "  "}}, {}, ""},
        RowsCase{"total_at_the_limit", {kPen, {"茶", "999939", "1"}}, {}, ""},
        RowsCase{"comma_in_the_price",
                 {kPen, {}, {"茶具禮盒", "1", "2,650"}},
                 {"第 3 列的單價不是整數，這一列不會印在收據上"},
                 "商品單價3"},
        RowsCase{"letters_as_quantity",
                 {kPen, {"茶具禮盒", "abc", "2650"}},
                 {"第 2 列的數量不是整數，這一列不會印在收據上"},
                 "商品數量2"},
        RowsCase{"blank_quantity",
                 {kPen, {"茶具禮盒", " ", "2650"}},
                 {"第 2 列的數量不是整數，這一列不會印在收據上"},
                 "商品數量2"},
        RowsCase{"both_numbers_unreadable",
                 {kPen, {"茶", "1.5", "2,650"}},
                 {"第 2 列的數量和單價不是整數，這一列不會印在收據上"},
                 "商品數量2"},
        RowsCase{"price_only",
                 {kPen, {"", "", "50"}},
                 {"第 2 列只有單價，沒有品名和數量，這一列不會印在收據上"},
                 "商品名稱2"},
        RowsCase{"quantity_only",
                 {kPen, {"", "3", ""}},
                 {"第 2 列只有數量，沒有品名和單價，這一列不會印在收據上"},
                 "商品名稱2"},
        RowsCase{"first_of_several_rows_is_focused",
                 {kPen, {}, {"", "abc", ""}, {"茶", "x", "1"}},
                 {"第 3 列只有數量，沒有品名和單價，這一列不會印在收據上",
                  "第 4 列的數量不是整數，這一列不會印在收據上"},
                 "商品名稱3"},
        RowsCase{"total_over_the_limit",
                 {kPen, {"茶", "1000", "1000"}},
                 {"總額 1,000,060 元超過上限 999,999 元"},
                 ""},
        RowsCase{"huge_numbers",
                 {kPen, {"茶", "99999999999999999999", "1"}},
                 {"總額 21 位數的金額超過上限 999,999 元"},
                 ""},
        RowsCase{"nothing_typed", {}, {"沒有任何一列會印在收據上，收據上不會有品項"}, ""},
        RowsCase{"every_row_left_out",
                 {{"茶", "abc", "10"}},
                 {"第 1 列的數量不是整數，這一列不會印在收據上",
                  "沒有任何一列會印在收據上，收據上不會有品項"},
                 "商品數量1"}));

// Relies on the asker's preset answer being the confirming one. The total of the readable rows, 60
// + 9300 = 9360, is under the limit, so the comma in row 3 is the one thing to ask about.
TEST_F(IssueQuestion, ConfirmedPressSendsTheRequestWithTheRowLeftOut) {
    open_window();
    type_rows({kPen, {"書", "1", "9300"}, {"茶具禮盒", "1", "2,650"}});
    press();
    ASSERT_EQ(asker->questions.size(), 1u);
    // The good rows keep their order, and the row that was asked about is missing from the
    // request.
    EXPECT_EQ(sent_names(), (std::vector<std::string>{"筆", "書"}));
}

// The real dialog, answered the way an operator would, once the press has opened it.
class RealDialog : public IssueQuestion {
  protected:
    void SetUp() override {
        IssueQuestion::SetUp();
        // Set before open_window(), so that the window comes up asking through the real message
        // box. The price with a comma in row 3 then makes every press lead to a question.
        real_questions = true;
        open_window();
        type_rows({kPen, {}, {"茶具禮盒", "1", "2,650"}});
    }
    // Runs `answer` on the question box as soon as the press has opened it, then presses.
    void press_and_answer(std::function<void(QMessageBox*)> answer) {
        // The timer is armed before the press because the modal box holds press() until it is
        // answered; the answer has to come from the event loop running inside it. If no box opens,
        // `answer` does not run and asked_text keeps its old value.
        auto* poll = new QTimer(window->app);
        QObject::connect(poll, &QTimer::timeout, poll, [this, poll, answer] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                // Stopped before answering, so a later tick cannot run the answer a second time
                // while the box is still closing.
                poll->stop();
                asked_text = box->text() + "\n" + box->informativeText();
                answer(box);
            }
        });
        poll->start(10);
        press();
        poll->deleteLater();
    }
    QString asked_text;
};

TEST_F(RealDialog, OnlyAClickOnConfirmSends) {
    press_and_answer([](QMessageBox* box) {
        // The default button is what Enter presses, so with 取消 there a hasty Enter issues nothing.
        EXPECT_EQ(box->defaultButton()->text(), "取消");
        QTest::mouseClick(box->findChild<QPushButton*>("仍要開立"), Qt::LeftButton);
    });
    // Searched for rather than compared, because asked_text joins the box's main and informative
    // texts and holds more than this reason.
    EXPECT_NE(asked_text.indexOf("第 3 列的單價不是整數，這一列不會印在收據上"), -1)
        << asked_text.toStdString();
    EXPECT_EQ(sent_names(), std::vector<std::string>{"筆"});
}

TEST_F(RealDialog, EscEnterAndCancelSendNothing) {
    const std::function<void(QMessageBox*)> answers[] = {
        [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); },
        [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Return); },  // the default: 取消
        [](QMessageBox* box) {
            QTest::mouseClick(box->findChild<QPushButton*>("取消"), Qt::LeftButton);
        },
    };
    // All three answers run on the same window. Refusing leaves the typed rows in place, so the
    // next press asks the same question again.
    for (const auto& answer : answers) {
        // Cleared each round, since text left from the round before would hide a press that opened
        // no box.
        asked_text.clear();
        press_and_answer(answer);
        EXPECT_FALSE(asked_text.isEmpty());
        EXPECT_EQ(host.queue("get_receipt").size(), 0u);
        // After a refusal the cursor waits in the cell that caused the question, ready for the
        // correction.
        EXPECT_EQ(focused(), "商品單價3");
    }
}

// Twice by accident: the same content again is asked about; 新收據 starts afresh.
class Repeat : public IssueQuestion {
  protected:
    void SetUp() override {
        IssueQuestion::SetUp();
        // Added to the host before the window opens, so that a test can report back how the
        // receipt went.
        host.queues["receipt_outcome"] = std::make_shared<channels::Queue>();
        open_window();
        type("買受人", "王大明");
        type_rows({kPen});
        // The first press sends the receipt that the tests then repeat. Reading sent_names() takes
        // it off the queue again, so each test starts with an empty queue and a window that has
        // already sent this content.
        press();
        // A fatal failure in SetUp skips the test body, so no test runs without that first
        // receipt.
        ASSERT_TRUE(asker->questions.empty());
        ASSERT_EQ(sent_names(), std::vector<std::string>{"筆"});
    }
    const QString kRepeat =
        "這張和剛才送出的收據完全相同（買受人、統一編號、品項、選項和日期），再開立就會多一張一樣的"
        "收據";
};

TEST_F(Repeat, SameContentAsksAndSendsOnlyOnConfirm) {
    // A refused repeat is not forgotten: the press after it is asked about again, and only the
    // confirmed one reaches the queue.
    asker->answer = false;
    press();
    ASSERT_EQ(asker->questions.size(), 1u);
    EXPECT_EQ(asker->last_reasons(), QStringList{kRepeat});
    EXPECT_EQ(host.queue("get_receipt").size(), 0u);
    asker->answer = true;
    press();
    EXPECT_EQ(sent_names(), std::vector<std::string>{"筆"});
}

TEST_F(Repeat, AnyChangeIsANewReceipt) {
    // Each press is compared with the one before it. The stamp changes the first, the price going
    // from 30 to 31 changes the second, and both go out unasked, which makes two requests.
    QTest::mouseClick(find<QWidget>("負責人章"), Qt::LeftButton);  // an option
    press();
    type("商品單價1", "31");  // a row
    press();
    EXPECT_TRUE(asker->questions.empty());
    EXPECT_EQ(host.queue("get_receipt").size(), 2u);
}

TEST_F(Repeat, AReceiptNotIssuedMayBeSentAgainWithoutAQuestion) {
    // The outcome describes the receipt SetUp sent, with the same buyer and the total 2 × 30 = 60.
    // Once it is known as not issued, sending the same content again makes no second copy, so
    // nothing is asked.
    channels::ReceiptOutcome failed;
    failed.set("結果", std::string(channels::kOutcomeNotIssued));
    failed.set("收據號碼", std::string());
    failed.set("買受人", std::string("王大明"));
    failed.set("總額", WholeNumber{"60"});
    failed.set("PDF", std::string());
    failed.set("原因", std::string("印表機沒有回應"));
    host.queue("receipt_outcome").put(failed);
    window->aa();
    press();
    EXPECT_TRUE(asker->questions.empty());
    EXPECT_EQ(host.queue("get_receipt").size(), 1u);
}

TEST_F(Repeat, NewReceiptClearsBuyerNumberAndRowsAndForgetsTheLastOne) {
    // The number and the stamp make this differ from the receipt SetUp sent, so the press goes out
    // without a repeat question.
    type("統一編號", "04595257");
    QTest::mouseClick(find<QWidget>("免用統一發票章"), Qt::LeftButton);
    press();  // sent: what is on screen now was sent, so clearing asks nothing
    ASSERT_EQ(host.queue("get_receipt").size(), 1u);
    QTest::keyClick(window->app, Qt::Key_N, Qt::ControlModifier);
    EXPECT_TRUE(asker->questions.empty());
    for (const char* name : {"買受人", "統一編號", "商品名稱1", "商品數量1", "商品單價1"}) {
        EXPECT_EQ(find<QLineEdit>(name)->text(), "") << name;
    }
    EXPECT_TRUE(find<QCheckBox>("免用統一發票章")->isChecked());  // options stay
    EXPECT_EQ(focused(), "買受人");
    // With the stamp still ticked, these entries rebuild exactly what was sent last. Without the
    // clearing in between, this press would be asked about as a repeat.
    type("統一編號", "04595257");
    type_rows({kPen});  // the same content for the next customer is no repeat
    type("買受人", "王大明");
    press();
    EXPECT_TRUE(asker->questions.empty());
}

TEST_F(Repeat, NewReceiptAsksBeforeClearingWhatWasNotSent) {
    // One more cell makes the screen differ from what was sent, so clearing would lose input and
    // has to be confirmed.
    type("商品名稱2", "茶具禮盒");
    asker->answer = false;
    QTest::mouseClick(find<QPushButton>("新收據"), Qt::LeftButton);
    ASSERT_EQ(asker->questions.size(), 1u);
    EXPECT_EQ(asker->questions[0].confirm, "清除");
    // Refusing leaves the typed text alone; the second click, with the answer turned round, clears
    // the same field.
    EXPECT_EQ(find<QLineEdit>("商品名稱2")->text(), "茶具禮盒");
    asker->answer = true;
    QTest::mouseClick(find<QPushButton>("新收據"), Qt::LeftButton);
    EXPECT_EQ(find<QLineEdit>("商品名稱2")->text(), "");
    EXPECT_EQ(find<QLineEdit>("買受人")->text(), "");
}

// The buyer's uniform number: the seller's rule, shown beside the field, asked about at the press.
class BuyerNumber : public IssueQuestion,
                    public ::testing::WithParamInterface<kestrune::testing::NumberCase> {};

TEST_P(BuyerNumber, InvalidIsShownBesideTheFieldAndAskedAbout) {
    open_window();
    asker->answer = false;
    type_rows({kPen});
    type("統一編號", QString::fromUtf8(GetParam().number));
    const QString shown = find<QLabel>("統一編號_說明")->text();
    // The text beside the field is empty exactly when the number is valid, so the label alone
    // tells the operator which it is.
    EXPECT_EQ(shown.isEmpty(), GetParam().valid) << shown.toStdString();
    press();
    if (GetParam().valid) {
        EXPECT_TRUE(asker->questions.empty());
        EXPECT_EQ(host.queue("get_receipt").size(), 1u);
        return;
    }
    ASSERT_EQ(asker->questions.size(), 1u);
    // The expected reason is built from the label's own text, which holds the two wordings
    // together without repeating them here.
    EXPECT_EQ(asker->last_reasons(), QStringList{"買受人" + shown});
    EXPECT_EQ(focused(), "統一編號");
    EXPECT_EQ(host.queue("get_receipt").size(), 0u);
}

// The numbers come from a table under common/tests, so each case added there is run against this
// field too.
INSTANTIATE_TEST_SUITE_P(Numbers, BuyerNumber,
                         ::testing::ValuesIn(kestrune::testing::kNumberCases));

TEST_F(IssueQuestion, EmptyBuyerNumberIsAllowed) {
    open_window();
    type_rows({kPen});
    // Types a digit and then clears it, so the field has been through a non-empty text. The
    // explanation has to go away again, and an empty number must not count as an invalid one.
    type("統一編號", "1");
    find<QLineEdit>("統一編號")->clear();
    EXPECT_EQ(find<QLabel>("統一編號_說明")->text(), "");
    press();
    EXPECT_TRUE(asker->questions.empty());
    EXPECT_EQ(host.queue("get_receipt").size(), 1u);
}

}  // namespace
}  // namespace kestrune::window::testing
