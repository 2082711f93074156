// The print settings widget against the test's print server: the printers offered, the choice
// kept, and a saved printer the server no longer offers.
#include "host/print/print_settings_widget.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTest>

#include "common/testing/qt_application.h"
#include "host/print/tests/book_test_support.h"
#include "host/print/tests/private_cups.h"

namespace kestrune::receipt {

namespace {

using testing::PrivateCups;

class PrintSettingsWidgetTest : public ::testing::Test {
  protected:
    // A QWidget cannot be built without the application object. The server comes next, so that
    // CUPS_SERVER already points at it when a test builds its widget and the printers are listed.
    PrintSettingsWidgetTest() {
        kestrune::testing::qt_application();
        testing::private_cups();
    }

    // Joins each entry's visible text and its stored printer name as "text=name". The system
    // default entry stores an empty name, so its item ends in "=".
    static QStringList offered(const QComboBox* printers) {
        QStringList items;
        for (int i = 0; i < printers->count(); ++i) {
            items << printers->itemText(i) + "=" + printers->itemData(i).toString();
        }
        return items;
    }
};

TEST_F(PrintSettingsWidgetTest, OffersTheDefaultPrinterAndEveryPrinterOfTheServer) {
    PrintSettingsWidget widget(PrintSettings{});
    const auto* printers = widget.findChild<QComboBox*>("printer");
    ASSERT_NE(printers, nullptr);
    EXPECT_EQ(
        offered(printers),
        QStringList({"系統預設印表機（收據印表機）=", "rejecting — rejecting (test)=rejecting",
                     "stopped — stopped (test)=stopped",
                     "收據印表機 — 收據印表機 (test)=收據印表機"}));
    EXPECT_EQ(printers->currentIndex(), 0);
    EXPECT_FALSE(widget.findChild<QCheckBox*>("after_issue")->isChecked());
    EXPECT_EQ(widget.settings(), PrintSettings{});
}

TEST_F(PrintSettingsWidgetTest, ShowsAndReturnsTheChoice) {
    PrintSettingsWidget widget(PrintSettings{true, "stopped"});
    widget.show();
    // Showing the window lets its layout give the check box its final size, which the click
    // position below is computed from.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    auto* printers = widget.findChild<QComboBox*>("printer");
    EXPECT_EQ(printers->currentData().toString(), "stopped");
    EXPECT_EQ(widget.settings(), (PrintSettings{true, "stopped"}));

    auto* after_issue = widget.findChild<QCheckBox*>("after_issue");
    // Clicks 8 pixels from the left edge at half height, on the box itself. The centre of a wide
    // check box can lie beyond its label, where a click does not toggle it.
    QTest::mouseClick(after_issue, Qt::LeftButton, {}, QPoint(8, after_issue->height() / 2));
    printers->setCurrentIndex(printers->findData(PrivateCups::kPrinter));
    // The refresh comes after both changes, so the comparison below also shows that listing the
    // printers again keeps the selected printer and the cleared check box.
    QTest::mouseClick(widget.findChild<QPushButton*>("refresh_printers"), Qt::LeftButton);
    EXPECT_EQ(widget.settings(), (PrintSettings{false, PrivateCups::kPrinter}));
}

// The note about the missing printer belongs to the displayed text only; settings() must still
// return the bare saved name.
TEST_F(PrintSettingsWidgetTest, KeepsASavedPrinterTheServerDoesNotOffer) {
    PrintSettingsWidget widget(PrintSettings{true, "倉庫印表機"});
    const auto* printers = widget.findChild<QComboBox*>("printer");
    EXPECT_EQ(printers->currentText(), "倉庫印表機（目前找不到）");
    EXPECT_EQ(widget.settings(), (PrintSettings{true, "倉庫印表機"}));
}

}  // namespace
}  // namespace kestrune::receipt
