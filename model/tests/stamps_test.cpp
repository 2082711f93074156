// The stamp boxes remember the last choice in the settings file, across windows, and keep the
// file's other keys.
#include <QCheckBox>
#include <QSettings>
#include <QTest>
#include <fstream>

#include "model/window_settings.h"
#include "window_fixture.h"

namespace kestrune::window::testing {
namespace {

// The helpers look at a stamp choice from three sides: the box on the screen, the option flag that
// goes into a receipt request, and the text kept in the settings file.
class Stamps : public WindowTest {
  protected:
    void reopen() {
        // Without this reset the assignment in open_window would build the new window while the
        // old one still lived. With it, the choice can only cross over through settings_file.
        window.reset();
        open_window();
    }
    bool ticked(const char* name) { return find<QCheckBox>(name)->isChecked(); }
    const OptionValue& option(const char* key) { return window->PP.parameters.at(key); }
    // An absent key gives an empty text, so a stored "false" can be told from a choice never
    // written.
    QString stored(const char* key) {
        return QSettings(QString::fromStdString(settings_file.string()), QSettings::IniFormat)
            .value(key)
            .toString();
    }
};

TEST_F(Stamps, LastChoiceHoldsInTheNextWindow) {
    open_window();
    EXPECT_FALSE(ticked("免用統一發票章"));
    QTest::mouseClick(find<QCheckBox>("免用統一發票章"), Qt::LeftButton);
    reopen();
    EXPECT_TRUE(ticked("免用統一發票章"));
    EXPECT_EQ(option("顯示免用統一發票章"), OptionValue(true));
    EXPECT_FALSE(ticked("負責人章"));  // never chosen: as at a first start
    EXPECT_TRUE(window->check_var_2->get().isNull());
    EXPECT_EQ(option("顯示負責人章"), OptionValue(false));

    // The second round unticks the first box, so "off" has to be written too. Storing ticks alone
    // would bring the old choice back in the next window.
    QTest::mouseClick(find<QCheckBox>("免用統一發票章"), Qt::LeftButton);
    QTest::mouseClick(find<QCheckBox>("負責人章"), Qt::LeftButton);
    reopen();
    EXPECT_FALSE(ticked("免用統一發票章"));
    EXPECT_EQ(option("顯示免用統一發票章"), OptionValue(false));
    EXPECT_TRUE(ticked("負責人章"));
    EXPECT_EQ(option("顯示負責人章"), OptionValue(true));
    EXPECT_EQ(stored(kExemptStampKey), "false");
    EXPECT_EQ(stored(kOwnerSealKey), "true");
}

TEST_F(Stamps, TheProgramsKeysStay) {
    {
        // The stream closes at the end of this block, so the text is in the file before the window
        // reads it.
        std::ofstream ini(settings_file);
        // The quotes keep the address one string: QSettings splits an unquoted value at its commas
        // into a list, and toString() on a list of two gives an empty text.
        ini << "[seller]\nname=我的店\naddress=\"臺北市, 中正區\"\n"
               "[product_page]\naddress=https://shop.example.org:9443\n";
    }
    open_window();
    QTest::mouseClick(find<QCheckBox>("負責人章"), Qt::LeftButton);
    EXPECT_EQ(stored("seller/name"), "我的店");
    EXPECT_EQ(stored("seller/address"), "臺北市, 中正區");
    EXPECT_EQ(stored("product_page/address"), "https://shop.example.org:9443");
    EXPECT_EQ(stored(kOwnerSealKey), "true");
}

TEST_F(Stamps, AFileThatCannotBeWrittenLeavesTheChoiceForThisWindow) {
    settings_file = settings_file.parent_path() / "blocked";
    std::filesystem::create_directories(settings_file);  // a folder where the file should be
    open_window();
    ::testing::internal::CaptureStderr();
    QTest::mouseClick(find<QCheckBox>("免用統一發票章"), Qt::LeftButton);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("stamp choice"), std::string::npos);
    // The handler sets the flag before it tries to save, so a failed write costs only the memory
    // of the choice.
    EXPECT_EQ(option("顯示免用統一發票章"), OptionValue(true));
}

}  // namespace
}  // namespace kestrune::window::testing
