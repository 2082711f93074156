// The item table on real widgets: geometry of the rows and the amounts after typing.
#include <gmpxx.h>
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "model/gui.h"
#include "window_fixture.h"

namespace kestrune::window {
namespace {

// Builds the table on a bare frame without the rest of the window. Each test calls add_table()
// itself, because the number of rows is part of what it checks.
class ItemTable : public ::testing::Test {
  protected:
    void SetUp() override {
        table = std::make_unique<Entry_Table>(&frame);
        // The order of these calls is the order in which get() returns the columns. The "disabled"
        // column is the one whose cells are read back as ReadOnlyCell instead of being typed into.
        table->add_entry_name("商品名稱", 200);
        table->add_entry_name("商品數量", 100);
        table->add_entry_name("商品單價", 100);
        table->add_entry_name("商品總額", 200, "disabled");
    }
    QLineEdit* cell(const QString& name) { return frame.findChild<QLineEdit*>(name); }
    // Rows count from 0 here but from 1 in the object names, so amount(3) belongs to 商品數量4.
    QString amount(int row) {
        return std::get<panekit::ReadOnlyCell>(table->entry.at("商品總額").at(row)).text->get();
    }

    // Members are initialised in the order they are declared, and a QWidget needs an existing
    // application, so this must stay above `frame`.
    bool application_ready = (testing::ensure_application(), true);  // before any widget
    // Declared before the table built on it, so the table is destroyed first, while its parent
    // still exists.
    QWidget frame;
    std::unique_ptr<Entry_Table> table;
};

TEST_F(ItemTable, SevenRowsMakeA246PixelFrameWithTheLastRowAt198) {
    // Row tops lie at 30 + 28 × row, which puts the seventh at 30 + 168 = 198. The height is 50 +
    // 28 × rows, here 50 + 196 = 246.
    table->add_table(7);
    EXPECT_EQ(frame.height(), 246);
    for (const auto& column : table->entry_name) {
        const auto& cells = table->entry.at(column.name);
        ASSERT_EQ(cells.size(), 7u) << column.name.toStdString();
        EXPECT_EQ(table->default_value_get.at(column.name), std::vector<QString>(7, ""));
    }
    for (int row = 0; row < 7; ++row) {
        const QLineEdit* quantity = cell("商品數量" + QString::number(row + 1));
        ASSERT_NE(quantity, nullptr);
        EXPECT_EQ(quantity->geometry(), QRect(table->column("商品數量").x, 30 + 28 * row, 100, 30));
        const auto& box = std::get<panekit::ReadOnlyCell>(table->entry.at("商品總額")[row]);
        // The label sits inside a parent widget that is the visible box, so the box's place is
        // read from the parent and the label's from within it.
        EXPECT_EQ(box.label->parentWidget()->geometry(),
                  QRect(table->column("商品總額").x - 1, 30 + 28 * row, 200, 30));
        // QRect's right() is left + width - 1, so the last pixel column of a 200 pixel wide box is
        // 199.
        EXPECT_EQ(box.label->geometry().right(), 199);  // right-aligned against x = 200
    }
    EXPECT_EQ(cell("商品名稱7")->y(), 198);
    const auto* row_number = frame.findChild<QLabel*>("row7");
    ASSERT_NE(row_number, nullptr);
    EXPECT_EQ(row_number->pos(), QPoint(table->entry_x_init - 20, 198));
    EXPECT_EQ(row_number->text(), "7");
}

// Each amount box keeps its border visible all round, also while it shows an amount, so the
// amount column reads as rows rather than one slab.
TEST_F(ItemTable, AmountsLeaveTheirBoxBordersVisible) {
    table->add_table(3);
    // The four columns alone take 600 pixels, so the frame is widened for the picture to include
    // the right edge of the amount boxes.
    frame.setFixedWidth(700);
    for (int row = 1; row <= 3; ++row) {
        testing::type_into(cell("商品數量" + QString::number(row)), "12345");
        testing::type_into(cell("商品單價" + QString::number(row)), "6789");
    }
    table->update();
    // Makes sure an amount is showing before any pixel is read: 12345 × 6789 = 83810205. Otherwise
    // empty boxes could pass.
    ASSERT_EQ(amount(2), "83810205 元");
    const QImage image = frame.grab().toImage();
    const QColor border("#53575a");
    for (int row = 0; row < 3; ++row) {
        const auto& box = std::get<panekit::ReadOnlyCell>(table->entry.at("商品總額")[row]);
        // The boxes are 30 high but 28 apart, so neighbours overlap by two pixels: the first ends
        // at y = 59 and the second starts at 58. The bottom pixel sampled for one box therefore
        // also lies within the next.
        const QRect edge = box.label->parentWidget()->geometry();
        const QPoint middle = edge.center();
        // The amount is right-aligned: the borders' left part lies clear of its text wherever
        // the screen width puts the text vertically.
        for (const QPoint at :
             {QPoint(edge.right(), middle.y()), QPoint(edge.right() - 1, middle.y()),
              QPoint(edge.left(), middle.y()), QPoint(edge.left() + 10, edge.top()),
              QPoint(edge.left() + 10, edge.bottom())}) {
            EXPECT_EQ(image.pixelColor(at).name(), border.name())
                << "row " << row + 1 << " at " << at.x() << "," << at.y();
        }
    }
}

TEST_F(ItemTable, WithoutSerialNumbersTheCellsAreTheSame) {
    // Leaving out the row numbers must not move anything: the third row is still at 30 + 2 × 28 =
    // 86 and the height is 50 + 3 × 28 = 134.
    table->add_table(3, false);
    EXPECT_EQ(frame.height(), 134);
    EXPECT_EQ(frame.findChild<QLabel*>("row1"), nullptr);
    EXPECT_EQ(cell("商品單價3")->y(), 86);
}

TEST_F(ItemTable, GetReadsColumnsThenRowsWithEmptyTexts) {
    table->add_table(2);
    // Filling different rows in two columns tells columns from rows: swapped indices would put the
    // texts in other places.
    testing::type_into(cell("商品名稱2"), "筆");
    testing::type_into(cell("商品數量1"), "3");
    const auto texts = table->get();
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[0], (std::vector<QString>{"", "筆"}));
    EXPECT_EQ(texts[1], (std::vector<QString>{"3", ""}));
    EXPECT_EQ(texts[2], (std::vector<QString>{"", ""}));
}

struct AmountCase {
    const char* label;
    QString quantity, price, amount;
};

void PrintTo(const AmountCase& c, std::ostream* os) {
    *os << c.label;
}

class Amounts : public ItemTable, public ::testing::WithParamInterface<AmountCase> {};

TEST_P(Amounts, UpdateShowsTheExactProductOrNothing) {
    table->add_table(7);
    // Only row 4 is filled, so its amount is at index 3, and the empty first row shows that the
    // product does not spill into others.
    testing::type_into(cell("商品數量4"), GetParam().quantity);
    testing::type_into(cell("商品單價4"), GetParam().price);
    table->update();
    EXPECT_EQ(amount(3), GetParam().amount);
    EXPECT_EQ(amount(0), "");
}

// Both factors have 30 digits, and their product has 60, far beyond 64 bits or an exact double.
// The expected text comes from GMP, so any rounding in the table would show.
const QString kHugeA = "123456789012345678901234567890";
const QString kHugeB = "987654321098765432109876543210";

// Blanks around a number and full-width digits are read, and a price may be negative. A decimal, a
// letter or a missing number gives no amount at all, not a zero.
INSTANTIATE_TEST_SUITE_P(
    Typed, Amounts,
    ::testing::Values(AmountCase{"plain", "3", "25", "75 元"},
                      AmountCase{"negative_price", "2", "-30", "-60 元"},
                      AmountCase{"blanks_around_digit", " 4 ", "5", "20 元"},
                      AmountCase{"full_width", "３", "２５", "75 元"},
                      AmountCase{"decimal", "1.5", "2", ""},
                      AmountCase{"quantity_only", "3", "", ""},
                      AmountCase{"price_only", "", "3", ""}, AmountCase{"letters", "abc", "3", ""},
                      AmountCase{"very_long", kHugeA, kHugeB,
                                 QString::fromStdString(mpz_class(mpz_class(kHugeA.toStdString()) *
                                                                  mpz_class(kHugeB.toStdString()))
                                                            .get_str()) +
                                     " 元"}));

TEST_F(ItemTable, UpdateClearsAnAmountWhenTheNumbersGo) {
    table->add_table(1);
    testing::type_into(cell("商品數量1"), "3");
    testing::type_into(cell("商品單價1"), "25");
    table->update();
    EXPECT_EQ(amount(0), "75 元");
    // An amount shown earlier must not outlive its numbers: with the price gone, the next update
    // blanks the 75 instead of leaving it.
    cell("商品單價1")->clear();
    table->update();
    EXPECT_EQ(amount(0), "");
}

TEST_F(ItemTable, MissingQuantityColumnBlanksTheAmountInsteadOfFailing) {
    table->add_table(1);
    // Seeded with a text because a new cell could be blank already; the empty result then has to
    // come from update().
    std::get<panekit::ReadOnlyCell>(table->entry.at("商品總額")[0]).text->set("old");
    table->entry.erase("商品數量");
    EXPECT_NO_THROW(table->update());
    EXPECT_EQ(amount(0), "");
}

}  // namespace
}  // namespace kestrune::window
