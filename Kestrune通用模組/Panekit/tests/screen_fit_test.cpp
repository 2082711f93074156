// Where fitted_geometry puts a window: a table of windows and screens, each checked for the
// window's size, its frame inside the available area, and where it sits. How large a window that
// scrolls its contents asks to be (scrolled_size), and a real one on the offscreen screen: it
// follows its contents as they grow past the screen and back, and scrolls the focused field into
// view however the focus came.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPoint>
#include <QRect>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>

#include "Panekit/screen_fit.h"
#include "common/testing/qt_application.h"

namespace panekit {
namespace {

// Left, top, right, bottom: the frame adds 16 pixels to the width and 48 to the height, so a
// screen 720 high leaves 672 for the inside.
constexpr QMargins kFrame(8, 40, 8, 8);

// `wanted` and `size` exclude the window frame, while `frame_at` and `centre` refer to the frame
// with its margins.
struct FitCase {
    const char* what;
    QSize wanted;
    QRect available;
    QPoint centre;
    QSize size;                      // the inside's size
    std::optional<QPoint> frame_at;  // the frame's top left; nullopt: centred on `centre`
};

// The expected corners follow from the frame's size. A 400x300 inside has a 416x348 frame, so
// moved in from the bottom right it sits at 1280 - 416 = 864 and 720 - 348 = 372. The 500 wide
// inside has a 516 wide frame; from 383 it reaches 898, and QRect's centre of those is 640 in
// whole pixels. On the second screen the x is held at that screen's left edge, 1280.
const FitCase kCases[] = {
    {"fits: centred on the screen", {400, 300}, {0, 0, 1280, 720}, {640, 360}, {400, 300}, {}},
    {"taller than the screen: as tall as the screen leaves, whole width",
     {500, 900},
     {0, 0, 1280, 720},
     {640, 360},
     {500, 672},
     QPoint(383, 0)},
    {"larger both ways: fills the available area",
     {2000, 1000},
     {0, 30, 1280, 690},
     {640, 375},
     {1264, 642},
     QPoint(0, 30)},
    {"centred on an owner near the bottom right: moved in",
     {400, 300},
     {0, 0, 1280, 720},
     {1250, 700},
     {400, 300},
     QPoint(864, 372)},
    {"centred on an owner partly off the top left: moved in",
     {400, 300},
     {0, 0, 1280, 720},
     {-50, -20},
     {400, 300},
     QPoint(0, 0)},
    {"a second screen to the right: stays on it",
     {400, 300},
     {1280, 0, 1280, 720},
     {1300, 360},
     {400, 300},
     QPoint(1280, 187)},
};

TEST(FittedGeometry, KeepsTheWindowWholeOnTheScreen) {
    for (const FitCase& fit : kCases) {
        SCOPED_TRACE(fit.what);
        const QRect inside = fitted_geometry(fit.wanted, kFrame, fit.available, fit.centre);
        // The result is the inside only, so the frame is added back before comparing with the
        // available area.
        const QRect frame = inside.marginsAdded(kFrame);
        EXPECT_EQ(inside.size(), fit.size);
        EXPECT_TRUE(fit.available.contains(frame));
        if (fit.frame_at) {
            EXPECT_EQ(frame.topLeft(), *fit.frame_at);
        } else {
            // QRect's centre is a whole pixel, so an even width or height cannot be centred
            // exactly; one pixel of difference is allowed.
            EXPECT_LE(std::abs(frame.center().x() - fit.centre.x()), 1);
            EXPECT_LE(std::abs(frame.center().y() - fit.centre.y()), 1);
        }
    }
}

// `room` is the largest inside the screen allows, and `inside` the size the window should ask for,
// bars included.
struct ScrollCase {
    const char* what;
    QSize contents;
    QSize room;
    QSize inside;
};

// The width is the vertical bar's, the height the horizontal bar's.
constexpr QSize kBars(15, 12);

// One bar can force the other. Contents of 778x601 in a room of 784x432 need a vertical bar, but
// 778 + 15 = 793 exceeds 784, so the contents scroll across as well and the whole room is taken.
// With a room 793 wide the vertical bar just fits and stays alone. The same holds the other way:
// 601 + 12 = 613 fits in 700 but not in 605.
const ScrollCase kScrollCases[] = {
    {"fits: the contents' size, no bar", {778, 601}, {1264, 672}, {778, 601}},
    {"fits exactly: still no bar", {778, 601}, {778, 601}, {778, 601}},
    {"too tall, room beside: a vertical bar only", {778, 601}, {1008, 525}, {793, 525}},
    {"too tall, the vertical bar just fits", {778, 601}, {793, 525}, {793, 525}},
    {"too tall, no room for the vertical bar: both bars", {778, 601}, {784, 432}, {784, 432}},
    {"too wide, room below: a horizontal bar only", {778, 601}, {683, 700}, {683, 613}},
    {"too wide, no room for the horizontal bar: both bars", {778, 601}, {683, 605}, {683, 605}},
    {"larger both ways: the room", {778, 601}, {683, 400}, {683, 400}},
};

TEST(ScrolledSize, AddsABarOnlyWhereTheContentsScroll) {
    for (const ScrollCase& scroll : kScrollCases) {
        SCOPED_TRACE(scroll.what);
        EXPECT_EQ(scrolled_size(scroll.contents, kBars, scroll.room), scroll.inside);
    }
}

// A top-level window holding a shrinking scroll area whose contents are one block of a given
// size, or two fields far apart, on the offscreen platform's screen.
class ShrinkingScrollArea : public ::testing::Test {
  protected:
    // A failed ASSERT here makes GoogleTest skip the test body, so the tests can rely on an active
    // window and a known `room`.
    void SetUp() override {
        kestrune::testing::qt_application();
        window = std::make_unique<QWidget>();
        auto* contents = new QWidget;
        auto* column = new QVBoxLayout(contents);
        // Holds the contents at their size hint, so that resizing `block` resizes the contents;
        // the window's own layout does the same with the scroll area.
        column->setSizeConstraint(QLayout::SetFixedSize);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        top = new QLineEdit;
        block = new QWidget;
        block->setFixedSize(300, 200);
        bottom = new QLineEdit;
        for (QWidget* part : {static_cast<QWidget*>(top), block, static_cast<QWidget*>(bottom)}) {
            column->addWidget(part);
        }
        area = shrinking_scroll_area(contents, window.get());
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSizeConstraint(QLayout::SetFixedSize);
        layout->addWidget(area);
        fit_on_screen(*window);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        window->activateWindow();
        // Keyboard focus belongs to the active window, and QApplication::focusWidget() is checked
        // by the focus test.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        room = room_on_screen(*window);
    }

    QSize contents_size() const { return area->widget()->size(); }
    bool across() const { return area->horizontalScrollBar()->isVisible(); }
    bool down() const { return area->verticalScrollBar()->isVisible(); }
    bool in_view(const QWidget& field) const {
        // Mapping to the viewport takes the scroll position into account; the whole field must be
        // showing, not just a part.
        const QRect shown(field.mapTo(area->viewport(), QPoint(0, 0)), field.size());
        return area->viewport()->rect().contains(shown);
    }

    // Owns the widget tree; the plain pointers below refer to widgets inside it and must not be
    // deleted.
    std::unique_ptr<QWidget> window;
    QScrollArea* area = nullptr;
    QLineEdit* top = nullptr;
    QWidget* block = nullptr;
    QLineEdit* bottom = nullptr;
    QSize room;
};

TEST_F(ShrinkingScrollArea, FollowsItsContentsWithinTheScreen) {
    struct Step {
        const char* what;
        QSize block;
        bool across;
        bool down;
    };
    // The steps run on one window in this order, so the last one proves that the bars and the
    // extra size of the earlier steps go away again. Sizes are multiples of `room`, which makes
    // them overflow on a screen of whatever size.
    const Step steps[] = {
        {"small: the window is the contents", {300, 200}, false, false},
        {"wider than the screen: as wide as the room, scrolling across",
         {room.width() * 2, 200},
         true,
         false},
        {"taller than the screen: as tall as the room, scrolling down",
         {300, room.height() * 2},
         false,
         true},
        {"small again: the window shrinks back, no bar", {300, 200}, false, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        block->setFixedSize(step.block);
        // Layout changes arrive through the event loop, so the bars are awaited for up to two
        // seconds instead of being read at once.
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return across() == step.across && down() == step.down; }, 2000))
            << "scroll bars: across " << across() << ", down " << down();
        const QSize bars(down() ? area->verticalScrollBar()->width() : 0,
                         across() ? area->horizontalScrollBar()->height() : 0);
        // With only the vertical bar, the width is the contents' plus the bar's and the height is
        // cut to the room's.
        EXPECT_EQ(window->size(), (contents_size() + bars).boundedTo(room));
        const QRect available = window->screen()->availableGeometry();
        EXPECT_TRUE(available.contains(window->geometry()));
    }
}

TEST_F(ShrinkingScrollArea, TheFocusedFieldComesIntoViewHoweverTheFocusCame) {
    // Three times the room's height keeps the two fields from being in view together, so each move
    // of the focus between them has to scroll.
    block->setFixedSize(300, room.height() * 3);
    ASSERT_TRUE(QTest::qWaitFor([&] { return down(); }, 2000));
    struct Move {
        const char* what;
        QLineEdit* to;
        std::function<void()> focus;
    };
    // Each move starts from the focus the one before left behind: the key presses go to the field
    // that holds it. Reordering them would break the chain.
    const Move moves[] = {
        {"setFocus to the bottom field", bottom, [&] { bottom->setFocus(); }},
        {"Shift+Tab back to the top field", top,
         [&] { QTest::keyClick(bottom, Qt::Key_Backtab, Qt::ShiftModifier); }},
        {"Tab to the bottom field", bottom, [&] { QTest::keyClick(top, Qt::Key_Tab); }},
        {"a click on the top field's shown part, scrolled nearly out", top,
         [&] {
             // Leaves the last two pixel rows of the top field showing. For a field 22 high the
             // value is 20, rows 20 and 21 remain, and the click lands on row 21.
             area->verticalScrollBar()->setValue(top->height() - 2);
             QTest::mouseClick(top, Qt::LeftButton, {}, QPoint(5, top->height() - 1));
         }},
        {"setFocus to the bottom field from the top", bottom, [&] { bottom->setFocus(); }},
    };
    for (const Move& move : moves) {
        SCOPED_TRACE(move.what);
        move.focus();
        // Fatal, since the next move would start from the wrong field.
        ASSERT_EQ(QApplication::focusWidget(), move.to);
        EXPECT_TRUE(in_view(*move.to));
    }
}

}  // namespace
}  // namespace panekit
