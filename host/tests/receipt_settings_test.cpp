/*
 * Checks how an ini file becomes ReceiptSettings, which unusable values give way to defaults, and
 * how the settings file is created and partly rewritten. The fixture gives a test its own scratch
 * folder, in which the stamp pictures exist but the ini file and its folder do not. Tests write
 * ini text, call load() and compare with literals or with default_settings for the same resource
 * folder. Warnings collect in warnings_ and are not cleared between calls, so a count covers the
 * whole test so far.
 */
#include "host/receipt_settings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "common/testing/test_support.h"

namespace kestrune::receipt {
namespace {

namespace fs = std::filesystem;
using kestrune::testing::ScratchFolder;
using ::testing::HasSubstr;

class ReceiptSettingsTest : public ::testing::Test {
  protected:
    // A stamp path that names no file is replaced with a warning, so the pictures a test refers to
    // have to exist before load().
    ReceiptSettingsTest() {
        fs::create_directories(resources_);
        for (const char* picture : {"免用統一發票章.png", "負責人章.png", "我的章.png"}) {
            std::ofstream(resources_ / picture) << "png";
        }
    }

    // Replaces the whole file. The stream creates no folders and a failed open goes unnoticed
    // here, so the ini file's parent folder must exist first.
    void write_ini(const std::string& text) { std::ofstream(ini_) << text; }

    ReceiptSettings load() {
        return load_settings(ini_, resources_,
                             [this](const std::string& message) { warnings_.push_back(message); });
    }

    // Declared first because ini_ and resources_ are built from it, and members are initialised in
    // declaration order.
    ScratchFolder temp_;
    fs::path ini_ = temp_ / "config/receipt-window.ini";
    fs::path resources_ = temp_ / "share";
    std::vector<std::string> warnings_;
};

TEST_F(ReceiptSettingsTest, MissingFileGivesTheDefaultsQuietly) {
    EXPECT_EQ(load(), default_settings(resources_));
    EXPECT_TRUE(warnings_.empty());
    EXPECT_EQ(default_settings(resources_).template_path, resources_ / "收據範本.docx");
}

TEST_F(ReceiptSettingsTest, ReadsEveryKey) {
    fs::create_directories(ini_.parent_path());
    std::ofstream(ini_.parent_path() / "範本.docx") << "docx";
    write_ini(
        "[seller]\n"
        "name=王大明商行\n"
        "uniform_number=12345675\n"
        "address=\"臺北市, 中正區\"\n"
        "phone=(02)1234-5678\n"
        "[stamps]\n"
        "exempt_stamp=" +
        (resources_ / "我的章.png").string() +
        "\n"
        "owner_seal=../share/負責人章.png\n"
        "[template]\n"
        "path=範本.docx\n"
        "[output]\n"
        "folder=/srv/收據\n"
        "[product_page]\n"
        "address=https://example.org/收據\n"
        "[print]\n"
        "after_issue=True\n"
        "printer=櫃檯\n");
    const ReceiptSettings settings = load();
    // front() is evaluated only when the expectation fails, so it is not called on an empty
    // vector.
    EXPECT_TRUE(warnings_.empty()) << warnings_.front();
    EXPECT_EQ(settings.seller,
              (SellerDetails{"王大明商行", "12345675", "臺北市, 中正區", "(02)1234-5678"}));
    EXPECT_EQ(settings.exempt_stamp_picture, resources_ / "我的章.png");
    // The loaded path may still hold the config/.. detour, so both sides are normalised before
    // comparing.
    EXPECT_EQ(fs::weakly_canonical(settings.owner_seal_picture),
              fs::weakly_canonical(resources_ / "負責人章.png"));
    EXPECT_EQ(settings.template_path, ini_.parent_path() / "範本.docx");
    EXPECT_EQ(settings.output_folder, fs::path("/srv/收據"));
    EXPECT_EQ(settings.product_page, "https://example.org/收據");
    EXPECT_EQ(settings.print, (PrintSettings{true, "櫃檯"}));
}

// The commas must not split the value: one string comes back, with its commas and blanks in place.
TEST_F(ReceiptSettingsTest, UnquotedCommasStayInTheText) {
    fs::create_directories(ini_.parent_path());
    write_ini("[seller]\naddress=臺北市, 中正區, 範例路1號\n");
    EXPECT_EQ(load().seller.address, "臺北市, 中正區, 範例路1號");
}

TEST_F(ReceiptSettingsTest, UnusableValuesFallBackWithAWarningEach) {
    fs::create_directories(ini_.parent_path());
    write_ini(
        "[seller]\n"
        "name=\n"
        "[stamps]\n"
        "exempt_stamp=/nowhere/章.png\n"
        "[product_page]\n"
        "address=not a web address\n"
        "[print]\n"
        "after_issue=maybe\n");
    const ReceiptSettings settings = load();
    const ReceiptSettings defaults = default_settings(resources_);
    EXPECT_EQ(settings.seller.name, defaults.seller.name);
    EXPECT_EQ(settings.exempt_stamp_picture, defaults.exempt_stamp_picture);
    EXPECT_EQ(settings.product_page, defaults.product_page);
    EXPECT_FALSE(settings.print.after_issue);
    // A wrong count stops the test here, because the lines below index up to warnings_[3].
    ASSERT_EQ(warnings_.size(), 4u);
    EXPECT_THAT(warnings_[0], HasSubstr("seller/name"));
    EXPECT_THAT(warnings_[1], HasSubstr("stamps/exempt_stamp"));
    EXPECT_THAT(warnings_[1], HasSubstr("/nowhere/章.png"));
    EXPECT_THAT(warnings_[2], HasSubstr("product_page/address"));
    EXPECT_THAT(warnings_[2], HasSubstr(ini_.string()));
    EXPECT_THAT(warnings_[3], HasSubstr("print/after_issue"));
}

// Unlike a stamp picture, a template path that leads nowhere is neither replaced nor warned about.
TEST_F(ReceiptSettingsTest, AMissingTemplateIsKeptSoTheReceiptFailsVisibly) {
    fs::create_directories(ini_.parent_path());
    write_ini("[template]\npath=/nowhere/範本.docx\n");
    EXPECT_EQ(load().template_path, fs::path("/nowhere/範本.docx"));
    EXPECT_TRUE(warnings_.empty());
}

TEST_F(ReceiptSettingsTest, AFileThatIsNoIniFallsBackWhole) {
    fs::create_directories(ini_);  // a folder where the file should be: cannot be read
    EXPECT_EQ(load(), default_settings(resources_));
    ASSERT_EQ(warnings_.size(), 1u);
    EXPECT_THAT(warnings_[0], HasSubstr("cannot be read"));
}

TEST_F(ReceiptSettingsTest, WritesEveryKeyOnceSoUsersFindThem) {
    const auto warn = [this](const std::string& message) { warnings_.push_back(message); };
    // The config folder does not exist yet, so this call has to create it along with the file.
    write_settings_if_missing(ini_, warn);
    ASSERT_TRUE(fs::exists(ini_));
    EXPECT_EQ(load(), default_settings(resources_));
    std::ifstream in(ini_);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    for (const char* key :
         {"name=", "uniform_number=", "address=", "phone=", "exempt_stamp=", "owner_seal=",
          "[template]", "[output]", "[product_page]", "[print]", "after_issue=false", "printer="}) {
        EXPECT_THAT(text, HasSubstr(key));
    }
    EXPECT_THAT(text, HasSubstr("範例商行"));  // readable in an editor, not escaped

    // Once a file exists its content is the user's: the second call must leave this name in place.
    write_ini("[seller]\nname=我的店\n");
    write_settings_if_missing(ini_, warn);
    EXPECT_EQ(load().seller.name, "我的店");
    EXPECT_TRUE(warnings_.empty());
}

TEST_F(ReceiptSettingsTest, SavesThePrintKeysAndKeepsEveryOtherKey) {
    const auto warn = [this](const std::string& message) { warnings_.push_back(message); };
    fs::create_directories(ini_.parent_path());
    write_ini("[seller]\nname=我的店\naddress=\"臺北市, 中正區\"\n");
    EXPECT_TRUE(save_print_settings(ini_, {true, "櫃檯 2 樓"}, warn));
    ReceiptSettings settings = load();
    EXPECT_EQ(settings.print, (PrintSettings{true, "櫃檯 2 樓"}));
    EXPECT_EQ(settings.seller.name, "我的店");
    EXPECT_EQ(settings.seller.address, "臺北市, 中正區");
    EXPECT_TRUE(save_print_settings(ini_, {}, warn));
    EXPECT_EQ(load().print, PrintSettings{});
    EXPECT_TRUE(warnings_.empty());

    // The file has to go first, since a folder cannot take a name that a file holds. No warning
    // has come up so far, so the one counted below is from the failed save.
    fs::remove(ini_);
    fs::create_directories(ini_);  // a folder where the file should be
    EXPECT_FALSE(save_print_settings(ini_, {true, ""}, warn));
    ASSERT_EQ(warnings_.size(), 1u);
    EXPECT_THAT(warnings_[0], HasSubstr("print settings"));
}

TEST(SettingsFilePath, IsInTheUsersConfigurationFolder) {
    ScratchFolder temp;
    const char* saved = std::getenv("XDG_CONFIG_HOME");
    // Copied before setenv, which may invalidate the pointer from getenv; afterwards saved is only
    // compared with null.
    const std::string previous = saved != nullptr ? saved : "";
    ::setenv("XDG_CONFIG_HOME", temp.path().c_str(), 1);
    // EXPECT rather than ASSERT, so a failure still reaches the code that restores the
    // environment, which the whole process shares.
    EXPECT_EQ(settings_file_path(), temp / "kestrune/receipt-window.ini");
    if (saved != nullptr) {
        ::setenv("XDG_CONFIG_HOME", previous.c_str(), 1);
    } else {
        ::unsetenv("XDG_CONFIG_HOME");
    }
}

}  // namespace
}  // namespace kestrune::receipt
