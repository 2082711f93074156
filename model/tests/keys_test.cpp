// The keyboard: Enter walks the fields and presses focused buttons, Ctrl+Enter issues from
// anywhere, Ctrl+N starts a new receipt, and the focus carries a ring one can see.
#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTest>

#include "model/focus_ring.h"
#include "window_fixture.h"

namespace kestrune::window::testing {
namespace {

class Keys : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        open_window();
        window->app->activateWindow();
        // QApplication::focusWidget() gives null unless one of the application's windows is
        // active, so every test here depends on this wait.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window->app));
    }
    void type_a_row() {
        type("商品名稱1", "筆");
        type("商品數量1", "2");
        type("商品單價1", "30");
    }
    // Reads the focus of the whole application, the widget that real key presses would reach.
    QString focused() const {
        QWidget* widget = QApplication::focusWidget();
        return widget ? widget->objectName() : QString();
    }
    // The requests are counted but not taken off the queue, so the number grows through a test.
    std::size_t sent() const { return host.queues.at("get_receipt")->size(); }
};

TEST_F(Keys, EnterWalksFromTheBuyerThroughEachRowToTheOutputButton) {
    find<QLineEdit>("買受人")->setFocus();
    // The full walk has 2 + 7 × 3 + 1 = 24 stops. The amount column is not among them, as nothing
    // can be typed there.
    QStringList expected = {"買受人", "統一編號"};
    for (int row = 1; row <= 7; ++row) {
        for (const char* column : {"商品名稱", "商品數量", "商品單價"}) {
            expected << column + QString::number(row);
        }
    }
    expected << "輸出單據";
    QStringList visited;
    for (int step = 0; step < expected.size(); ++step) {
        visited << focused();
        // No key follows the last stop, because Enter on the output button would press it and send
        // a receipt. Before that, Return and the keypad's Enter take turns, so both have to walk.
        if (step + 1 < expected.size()) {
            QTest::keyClick(QApplication::focusWidget(), step % 2 ? Qt::Key_Enter : Qt::Key_Return);
        }
    }
    EXPECT_EQ(visited, expected);
    EXPECT_EQ(sent(), 0u);  // landing on the output button presses nothing
}

TEST_F(Keys, EnterOnAFocusedButtonPressesIt) {
    type_a_row();
    auto* output = find<QPushButton>("輸出單據");
    output->setFocus();
    QTest::keyClick(output, Qt::Key_Return);
    EXPECT_EQ(sent(), 1u);
    auto* next = find<QPushButton>("新收據");
    next->setFocus();
    // The row was sent just before, so the new receipt clears it at once, with no question in the
    // way.
    QTest::keyClick(next, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(find<QLineEdit>("商品名稱1")->text(), "");
    find<QPushButton>("資料夾")->setFocus();
    QTest::keyClick(find<QPushButton>("資料夾"), Qt::Key_Return);
    // The launcher records the folder asked for, so the press can be checked by its count.
    EXPECT_EQ(launcher->folders.size(), 1u);
}

TEST_F(Keys, CtrlEnterIssuesFromAnywhere) {
    type_a_row();
    struct Press {
        const char* where;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    // The places are chosen for what Enter alone would do there: walk on from a field or press the
    // focused 新收據 button. With Ctrl held, issuing has to win over both.
    const Press presses[] = {
        {"商品數量1", Qt::Key_Return, Qt::ControlModifier},
        {"買受人", Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier},
        {"免用統一發票章", Qt::Key_Return, Qt::ControlModifier},
        {"新收據", Qt::Key_Enter, Qt::ControlModifier},
    };
    std::size_t expected = 0;
    for (const Press& press : presses) {
        // Each press differs from the one before (a stamp box ticked), so none is a repeat.
        QTest::mouseClick(find<QCheckBox>("負責人章"), Qt::LeftButton);
        QWidget* widget = find<QWidget>(press.where);
        widget->setFocus();
        QTest::keyClick(widget, press.key, press.modifiers);
        EXPECT_EQ(sent(), ++expected) << press.where;
    }
    EXPECT_TRUE(asker->questions.empty());
    EXPECT_EQ(find<QLineEdit>("商品名稱1")->text(), "筆");  // nothing walked or cleared
}

TEST_F(Keys, CtrlNStartsANewReceipt) {
    type("買受人", "王大明");
    type_a_row();
    // The answer is given beforehand, as the question comes up while the key is being handled.
    // Confirming clears the fields and puts the cursor on the buyer, ready for the next customer.
    asker->answer = true;
    QTest::keyClick(find<QLineEdit>("商品單價1"), Qt::Key_N, Qt::ControlModifier);
    ASSERT_EQ(asker->questions.size(), 1u);  // not sent yet: asked before clearing
    EXPECT_EQ(find<QLineEdit>("買受人")->text(), "");
    EXPECT_EQ(find<QLineEdit>("商品單價1")->text(), "");
    EXPECT_EQ(focused(), "買受人");
}

TEST_F(Keys, TheFocusCarriesARingOneCanSee) {
    auto* ring = window->app->findChild<FocusRing*>("focus_ring");
    ASSERT_NE(ring, nullptr);
    for (const char* name : {"商品數量3", "輸出單據", "負責人章", "統一編號"}) {
        QWidget* control = find<QWidget>(name);
        control->setFocus();
        // Retries until the ring has caught up, so it may follow the focus a little later through
        // the event loop.
        QTRY_COMPARE(ring->target(), control);
        EXPECT_TRUE(ring->isVisible()) << name;
        // Moves the control's rectangle into the window's coordinates, because a control may sit
        // inside a frame with an origin of its own.
        const QRect control_rect(control->mapTo(window->app, QPoint(0, 0)), control->size());
        EXPECT_TRUE(ring->geometry().contains(control_rect)) << name;
        const QImage shot = window->app->grab().toImage();
        // Samples the middle of the top side, one pixel below the ring's outer edge, so the colour
        // is read from the drawn line in the finished picture.
        const QPoint edge(ring->geometry().center().x(), ring->geometry().top());
        EXPECT_EQ(shot.pixelColor(edge + QPoint(0, 1)).name(), FocusRing::kColor.name()) << name;
    }
}

}  // namespace
}  // namespace kestrune::window::testing
