// Grid placement: sticky texts, padding, and several widgets in one cell.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "Panekit/grid.h"
#include "common/testing/qt_application.h"

namespace panekit {
namespace {

using kestrune::testing::qt_application;

// Lays `master` out at its natural size, as a shown window that cannot be resized.
void lay_out(QWidget& master) {
    // SetFixedSize makes the master take exactly the layout's size hint, which lets the tests
    // compute positions from widget sizes and padding alone.
    master.layout()->setSizeConstraint(QLayout::SetFixedSize);
    master.show();
    // Applies the layout at once, so geometry can be read without running the event loop.
    master.layout()->activate();
}

struct StickyCase {
    const char* sticky;
    Qt::Alignment alignment;
};

// GoogleTest finds this by overload and prints the sticky text for a case instead of the struct's
// raw bytes.
void PrintTo(const StickyCase& c, std::ostream* os) {
    *os << '"' << c.sticky << '"';
}

class Sticky : public ::testing::TestWithParam<StickyCase> {};

TEST_P(Sticky, MapsToAlignment) {
    EXPECT_EQ(alignment_for_sticky(GetParam().sticky), GetParam().alignment);
}

// For each axis, two opposite letters mean stretch and set no flag, one letter pins to that side,
// and none centres. So "new" gives only AlignTop: n pins vertically, while e and w together
// stretch horizontally.
INSTANTIATE_TEST_SUITE_P(Texts, Sticky,
                         ::testing::Values(StickyCase{"", Qt::AlignHCenter | Qt::AlignVCenter},
                                           StickyCase{"nsew", Qt::Alignment()},
                                           StickyCase{"w", Qt::AlignLeft | Qt::AlignVCenter},
                                           StickyCase{"e", Qt::AlignRight | Qt::AlignVCenter},
                                           StickyCase{"ew", Qt::AlignVCenter},
                                           StickyCase{"new", Qt::AlignTop},
                                           StickyCase{"ns", Qt::AlignHCenter},
                                           StickyCase{"sw", Qt::AlignLeft | Qt::AlignBottom}));

TEST(Grid, UnknownStickyLetterIsRefusedWithTheText) {
    try {
        alignment_for_sticky("nx");
        // Reached only when nothing was thrown.
        FAIL();
    } catch (const std::invalid_argument& error) {
        // The message must quote the whole sticky text, not just the letter that was refused.
        EXPECT_NE(std::string(error.what()).find("\"nx\""), std::string::npos);
    }
}

TEST(Grid, PaddingSetsWidgetsSideBySideInOneCell) {
    qt_application();
    QWidget master;
    auto* left = new QPushButton("a", &master);
    auto* right = new QPushButton("b", &master);
    left->setFixedSize(25, 25);
    right->setFixedSize(25, 25);
    place_in_grid(&master, left, GridCell(0, 0).padx({78, 155}));
    place_in_grid(&master, right, GridCell(0, 0).padx({178, 55}).pady({4, 0}));
    lay_out(master);
    // Both widgets ask for the same column width: 78 + 25 + 155 and 178 + 25 + 55 are each 258.
    // Sharing the cell, they overlap only in padding, since the left one ends at 103 and the right
    // one starts at 178.
    EXPECT_EQ(master.width(), 25 + 233);
    EXPECT_EQ(left->x(), 78);
    EXPECT_EQ(right->x(), 178);
    EXPECT_EQ(grid_padding(right), QMargins(178, 4, 55, 0));
}

TEST(Grid, StickyStretchesOrPins) {
    qt_application();
    QWidget master;
    auto* wide = new QLabel("wide", &master);
    wide->setFixedWidth(300);
    auto* stretched = new QLabel("x", &master);
    auto* pinned = new QLabel("y", &master);
    place_in_grid(&master, wide, GridCell(0, 0));
    place_in_grid(&master, stretched, GridCell(1, 0).sticky("ew").padx({10, 20}));
    place_in_grid(&master, pinned, GridCell(2, 0).sticky("e"));
    lay_out(master);
    EXPECT_EQ(stretched->x(), 10);
    // The 300 wide label sets the column width; padding of 10 and 20 leaves 270 for the stretched
    // one.
    EXPECT_EQ(stretched->width(), 300 - 30);
    // QRect::right() is x + width - 1, so a widget touching the edge of a 300 wide column reports
    // 299.
    EXPECT_EQ(pinned->geometry().right(), 299);
}

// Padding is space around a widget, never part of it: a widget that does not stretch keeps its
// own size however wide its padded cell is, and sits inside the padding as its sticky text says.
TEST(Grid, PaddingIsNeverGivenToANonStretchedWidget) {
    qt_application();
    QWidget master;
    auto* wide = new QLabel("wide", &master);
    // Fixes the column at 400, well beyond what the other widgets need, so any padding or spare
    // room wrongly given to them would show in their sizes.
    wide->setFixedSize(400, 20);
    auto* centred = new QPushButton("輸出單據", &master);
    centred->setMinimumWidth(140);
    auto* left = new QLabel("日期", &master);
    auto* right = new QPushButton("r", &master);
    auto* below = new QLabel("v", &master);
    place_in_grid(&master, wide, GridCell(0, 0));
    place_in_grid(&master, centred, GridCell(1, 0).padx(50).pady(10));
    place_in_grid(&master, left, GridCell(2, 0).padx({185, 0}).pady({40, 0}).sticky("w"));
    place_in_grid(&master, right, GridCell(3, 0).padx({0, 30}).sticky("e"));
    place_in_grid(&master, below, GridCell(4, 0).pady({50, 5}).sticky("sw"));
    lay_out(master);

    EXPECT_EQ(centred->width(), 140);  // its minimum width; the padded cell is 300 wide
    // Centred inside the padding, not in the whole cell: 50 + (300 - 140) / 2 = 130.
    EXPECT_EQ(centred->x(), 50 + (400 - 100 - centred->width()) / 2);
    EXPECT_EQ(centred->height(), centred->sizeHint().height());

    EXPECT_EQ(left->width(), left->sizeHint().width());
    EXPECT_EQ(left->x(), 185);
    // The 20 is the centred button's padding of 10 above and below, and the 40 is this label's own
    // top padding. The sum holds only if the grid adds no margins or row spacing.
    EXPECT_EQ(left->y(), wide->height() + centred->height() + 20 + 40);

    EXPECT_EQ(right->width(), right->sizeHint().width());
    // The column's last pixel is 399, and 30 of padding moves the edge to 369.
    EXPECT_EQ(right->geometry().right(), 399 - 30);

    EXPECT_EQ(below->size(), below->sizeHint());
    EXPECT_EQ(below->x(), 0);
    // The last row ends at the master's last pixel, height - 1, less the bottom padding of 5.
    EXPECT_EQ(below->geometry().bottom(), master.height() - 1 - 5);
}

TEST(Grid, ColumnSpanCoversTheCells) {
    qt_application();
    QWidget master;
    auto* a = new QLabel("a", &master);
    a->setFixedWidth(100);
    auto* b = new QLabel("b", &master);
    b->setFixedWidth(100);
    auto* both = new QLabel("both", &master);
    place_in_grid(&master, a, GridCell(0, 0));
    place_in_grid(&master, b, GridCell(0, 1));
    place_in_grid(&master, both, GridCell(1, 0).span(2).sticky("ew"));
    lay_out(master);
    // Two columns of 100 give exactly 200 only when there is no spacing between them.
    EXPECT_EQ(both->width(), 200);
}

TEST(Grid, MasterWithAnotherLayoutIsRefused) {
    qt_application();
    QWidget master;
    // A layout constructed with a widget installs itself as that widget's layout, so grid_of finds
    // the place taken by one that is not a grid.
    new QHBoxLayout(&master);
    EXPECT_THROW(grid_of(&master), std::logic_error);
}

}  // namespace
}  // namespace panekit
