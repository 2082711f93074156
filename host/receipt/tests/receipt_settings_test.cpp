/*
 * Checks how the settings INI file is read, created and saved, with a scratch folder standing in
 * for both the configuration folder and the shipped resources. The fixture's load() reads the file
 * over the defaults and gathers the warnings in one list, so a test can check the value used and
 * whether its replacement was reported. Later tests save values through the functions under test
 * and load them again. Failures are provoked by putting a folder where a file should be, or the
 * reverse. The INI file's folder does not exist at first, so tests that write the file directly
 * create that folder beforehand.
 */
#include "host/receipt/receipt_settings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <QSettings>

#include "common/testing/test_support.h"

namespace kestrune::receipt {
namespace {

namespace fs = std::filesystem;
using kestrune::testing::ScratchFolder;
using ::testing::HasSubstr;

// Each test gets a fresh instance, and with it an empty configuration folder path and an empty
// list of warnings.
class ReceiptSettingsTest : public ::testing::Test {
  protected:
    // Puts the stamp pictures in place, since a stamp path that leads to no file brings a warning.
    // Their content is the plain text "png", which is enough because loading the settings does not
    // depend on a real image here.
    ReceiptSettingsTest() {
        fs::create_directories(resources_);
        for (const char* picture : {"免用統一發票章.png", "負責人章.png", "我的章.png"}) {
            std::ofstream(resources_ / picture) << "png";
        }
    }

    // Replaces the whole file, so nothing of an earlier text is left. It does not create the
    // folder: without one the stream fails silently and no file appears.
    void write_ini(const std::string& text) { std::ofstream(ini_) << text; }

    // Warnings are appended, not replaced, so a test that loads more than once counts them over
    // all its loads or clears the list in between.
    ReceiptSettings load() {
        return load_settings(ini_, resources_,
                             [this](const std::string& message) { warnings_.push_back(message); });
    }

    // Must stay the first member: the two paths below are initialised from it in order of
    // declaration.
    ScratchFolder temp_;
    fs::path ini_ = temp_ / "config/receipt-window.ini";
    fs::path resources_ = temp_ / "share";
    std::vector<std::string> warnings_;
};

TEST_F(ReceiptSettingsTest, MissingFileGivesTheDefaultsQuietly) {
    EXPECT_EQ(load(), default_settings(resources_));
    EXPECT_TRUE(warnings_.empty());
    // The template is not among the files the constructor creates, yet loading gave no warning, so
    // a default template is not checked for existence.
    EXPECT_EQ(default_settings(resources_).template_path, resources_ / "收據範本.docx");
}

TEST_F(ReceiptSettingsTest, ReadsEveryKey) {
    fs::create_directories(ini_.parent_path());
    // Stands beside the INI file because the template is given below as a bare file name, which is
    // resolved against the INI file's folder.
    std::ofstream(ini_.parent_path() / "範本.docx") << "docx";
    // The three paths cover three forms: the exempt stamp is absolute, the owner's seal climbs out
    // with "..", and the template is a bare name. The quoted address carries a comma, and "True"
    // with a capital must be read as true.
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
    // The message is evaluated only when the expectation fails, that is when the list has an
    // entry, so front() is not called on an empty list.
    EXPECT_TRUE(warnings_.empty()) << warnings_.front();
    EXPECT_EQ(settings.seller,
              (SellerDetails{"王大明商行", "12345675", "臺北市, 中正區", "(02)1234-5678"}));
    EXPECT_EQ(settings.exempt_stamp_picture, resources_ / "我的章.png");
    // The loaded path may still contain "config/../share", so both sides are normalised before
    // they are compared.
    EXPECT_EQ(fs::weakly_canonical(settings.owner_seal_picture),
              fs::weakly_canonical(resources_ / "負責人章.png"));
    EXPECT_EQ(settings.template_path, ini_.parent_path() / "範本.docx");
    EXPECT_EQ(settings.output_folder, fs::path("/srv/收據"));
    EXPECT_EQ(settings.product_page, "https://example.org/收據");
    EXPECT_EQ(settings.print, (PrintSettings{true, "櫃檯"}));
}

// An INI reader such as QSettings takes unquoted commas for a list of values. A user who types an
// address without quotes must still get it back as one text, including the blanks after the
// commas.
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
    // Each of the four bad values is replaced on its own: an empty name, a picture that does not
    // exist, a text that is no web address and a word that is neither true nor false.
    const ReceiptSettings settings = load();
    const ReceiptSettings defaults = default_settings(resources_);
    EXPECT_EQ(settings.seller.name, defaults.seller.name);
    EXPECT_EQ(settings.exempt_stamp_picture, defaults.exempt_stamp_picture);
    EXPECT_EQ(settings.product_page, defaults.product_page);
    EXPECT_FALSE(settings.print.after_issue);
    // An assertion and not an expectation, so that the test stops before it indexes into a shorter
    // list. The warnings come in the order of the keys in the file above.
    ASSERT_EQ(warnings_.size(), 4u);
    EXPECT_THAT(warnings_[0], HasSubstr("seller/name"));
    EXPECT_THAT(warnings_[1], HasSubstr("stamps/exempt_stamp"));
    EXPECT_THAT(warnings_[1], HasSubstr("/nowhere/章.png"));
    EXPECT_THAT(warnings_[2], HasSubstr("product_page/address"));
    // The warning also names the settings file, so the user knows which one to edit.
    EXPECT_THAT(warnings_[2], HasSubstr(ini_.string()));
    EXPECT_THAT(warnings_[3], HasSubstr("print/after_issue"));
}

// Unlike a missing stamp picture, which falls back to the default with a warning, a missing
// template path is passed on unchanged and without a warning. Falling back would issue receipts
// from a template the user did not choose.
TEST_F(ReceiptSettingsTest, AMissingTemplateIsKeptSoTheReceiptFailsVisibly) {
    fs::create_directories(ini_.parent_path());
    write_ini("[template]\npath=/nowhere/範本.docx\n");
    EXPECT_EQ(load().template_path, fs::path("/nowhere/範本.docx"));
    EXPECT_TRUE(warnings_.empty());
}

TEST_F(ReceiptSettingsTest, AFileThatIsNoIniFallsBackWhole) {
    fs::create_directories(ini_);  // a folder where the file should be: cannot be read
    EXPECT_EQ(load(), default_settings(resources_));
    // One warning covers the whole file; the keys are not reported one by one.
    ASSERT_EQ(warnings_.size(), 1u);
    EXPECT_THAT(warnings_[0], HasSubstr("cannot be read"));
}

TEST_F(ReceiptSettingsTest, WritesEveryKeyOnceSoUsersFindThem) {
    const auto warn = [this](const std::string& message) { warnings_.push_back(message); };
    // The configuration folder does not exist yet, so this call has to create it together with the
    // file.
    write_settings_if_missing(ini_, warn);
    ASSERT_TRUE(fs::exists(ini_));
    // The seller's name is left for the seller to give: it reads as the sample, with a warning.
    EXPECT_EQ(load(), default_settings(resources_));
    // The empty seller name is the only value reported. The other keys that are written without a
    // value, or with their default, load quietly.
    ASSERT_EQ(warnings_.size(), 1u);
    EXPECT_THAT(warnings_[0], HasSubstr("seller/name"));
    EXPECT_TRUE(needs_seller_setup(ini_));
    std::ifstream in(ini_);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    for (const char* key :
         {"name=", "uniform_number=", "address=", "phone=", "exempt_stamp=", "owner_seal=",
          "[template]", "[output]", "[product_page]", "[print]", "after_issue=false", "printer="}) {
        EXPECT_THAT(text, HasSubstr(key));
    }
    EXPECT_THAT(text, HasSubstr("範例路1號"));  // readable in an editor, not escaped

    // The load above left its warning about the name in the list.
    warnings_.clear();
    write_ini("[seller]\nname=我的店\n");
    // The file exists by now, so this call must leave it alone. If it wrote the defaults again,
    // the name would be lost and the load would warn.
    write_settings_if_missing(ini_, warn);
    EXPECT_EQ(load().seller.name, "我的店");
    EXPECT_TRUE(warnings_.empty());
}

TEST_F(ReceiptSettingsTest, SavesThePrintKeysAndKeepsEveryOtherKey) {
    const auto warn = [this](const std::string& message) { warnings_.push_back(message); };
    fs::create_directories(ini_.parent_path());
    write_ini("[seller]\nname=我的店\naddress=\"臺北市, 中正區\"\n");
    // The printer's name contains blanks, which must survive the round trip through the file.
    EXPECT_TRUE(save_print_settings(ini_, {true, "櫃檯 2 樓"}, warn));
    ReceiptSettings settings = load();
    EXPECT_EQ(settings.print, (PrintSettings{true, "櫃檯 2 樓"}));
    EXPECT_EQ(settings.seller.name, "我的店");
    EXPECT_EQ(settings.seller.address, "臺北市, 中正區");
    // Saving the default settings has to undo the earlier choice, so the printer's name and the
    // flag are both reset and not merely left out.
    EXPECT_TRUE(save_print_settings(ini_, {}, warn));
    EXPECT_EQ(load().print, PrintSettings{});
    EXPECT_TRUE(warnings_.empty());

    // The file has to go first, because a folder cannot be created at a path that a file occupies.
    fs::remove(ini_);
    fs::create_directories(ini_);  // a folder where the file should be
    // A failure here is reported by the return value and one warning. save_settings_values, in
    // contrast, throws.
    EXPECT_FALSE(save_print_settings(ini_, {true, ""}, warn));
    ASSERT_EQ(warnings_.size(), 1u);
    EXPECT_THAT(warnings_[0], HasSubstr("print settings"));
}

TEST_F(ReceiptSettingsTest, SellerSetupIsNeededWithoutAFileOrASellerName) {
    // At this point there is neither a file nor its folder.
    EXPECT_TRUE(needs_seller_setup(ini_));
    fs::create_directories(ini_.parent_path());
    // In turn: an empty file, an empty name, a name of blanks only, a seller section without the
    // name key, and a real name. Only the last one ends the need for setup.
    const std::pair<const char*, bool> cases[] = {
        {"", true},
        {"[seller]\nname=\n", true},
        {"[seller]\nname=   \n", true},
        {"[seller]\nuniform_number=12345675\n", true},
        {"[seller]\nname=我的店\n", false},
    };
    for (const auto& [text, needed] : cases) {
        write_ini(text);
        EXPECT_EQ(needs_seller_setup(ini_), needed) << text;
    }
}

TEST_F(ReceiptSettingsTest, SavedValuesReadBackAndOtherKeysStay) {
    fs::create_directories(ini_.parent_path());
    // The product page and the unknown [extra] section have no counterpart in the values saved
    // below, so they show whether saving keeps what it does not manage.
    write_ini(
        "[seller]\nname=舊名\n[product_page]\naddress=https://shop.example.org:9443\n"
        "[extra]\nnote=留著\n");
    SettingsValues values;
    // Texts an INI file must quote: commas, semicolons, quotes, a leading #, backslashes.
    values.seller = {"王大明商行; 分店 #2", "04595257", "臺北市, 中正區 \"範例\"路1號",
                     "(02)2345-6789 \\ 轉 12"};
    // No such picture exists beside the INI file. The values are stored and read back as texts, so
    // that does not matter to the comparison, and this test does not look at the warnings of
    // load().
    values.exempt_stamp = "免用統一發票章-1a2b3c4d.png";
    values.owner_seal = "";
    values.template_path = "/srv/範本/收據.docx";
    values.output_folder = "/srv/收據";
    save_settings_values(ini_, values);
    // Compares the raw texts, before paths are resolved or defaults filled in; load() below checks
    // the same file through the normal reading.
    EXPECT_EQ(read_settings_values(ini_), values);
    const ReceiptSettings settings = load();
    EXPECT_EQ(settings.seller, values.seller);
    EXPECT_EQ(settings.template_path, fs::path("/srv/範本/收據.docx"));
    EXPECT_EQ(settings.product_page, "https://shop.example.org:9443");
    // Read with QSettings directly, because no field of the settings holds this key.
    EXPECT_EQ(QSettings(QString::fromStdString(ini_.string()), QSettings::IniFormat)
                  .value("extra/note")
                  .toString(),
              "留著");
    EXPECT_FALSE(needs_seller_setup(ini_));
    // Nothing but the settings file is left in its folder.
    EXPECT_EQ(kestrune::testing::folder_listing(ini_.parent_path()),
              std::vector<std::string>{"receipt-window.ini"});
}

TEST_F(ReceiptSettingsTest, SavingIntoANewFolderWritesEveryKey) {
    SettingsValues values;
    values.seller.name = "我的店";
    // Neither the folder nor the file exists, so saving must create both.
    save_settings_values(ini_, values);
    EXPECT_EQ(read_settings_values(ini_), values);
    EXPECT_EQ(load().product_page, default_settings(resources_).product_page);
    // Empty stamp, template and output values count as not given and load without a warning; only
    // the seller's name must have a text.
    EXPECT_TRUE(warnings_.empty());
}

// Covers two ways in which the target cannot be written, and checks that neither harms what was
// there before.
TEST_F(ReceiptSettingsTest, AFailedSaveLeavesTheFileAsItWas) {
    fs::create_directories(ini_.parent_path());
    write_ini("[seller]\nname=舊名\n");
    SettingsValues values;
    values.seller.name = "新名";
    const fs::path blocked = temp_ / "blocked/receipt-window.ini";
    fs::create_directories(blocked);  // a folder where the file should be
    EXPECT_THROW(save_settings_values(blocked, values), std::runtime_error);
    EXPECT_TRUE(fs::is_directory(blocked));
    // The INI file written above serves as the parent folder, so the new file's folder cannot be
    // created either.
    const fs::path under_a_file = ini_ / "receipt-window.ini";  // its folder is a file
    EXPECT_THROW(save_settings_values(under_a_file, values), std::runtime_error);
    EXPECT_EQ(read_settings_values(ini_).seller.name, "舊名");
}

TEST_F(ReceiptSettingsTest, PictureCopiesOutliveTheOriginalAndAreNamedByContent) {
    // The extension is in capitals on purpose: the copy's name ends in ".png".
    const fs::path original = temp_ / "我的圖/章.PNG";
    fs::create_directories(original.parent_path());
    kestrune::testing::write_file(original, "first picture");
    const std::string first = keep_picture_copy(ini_, original, "免用統一發票章");
    // The name is the given base, a hyphen, eight hex digits that depend on the content, and the
    // extension. The configuration folder did not exist, so the call creates it too.
    EXPECT_THAT(first, ::testing::MatchesRegex("免用統一發票章-[0-9a-f]{8}\\.png"));
    EXPECT_EQ(keep_picture_copy(ini_, original, "免用統一發票章"), first);  // same content
    // Copying a kept copy again gives the same name, so saving unchanged settings does not pile up
    // files or add a second set of digits.
    EXPECT_EQ(keep_picture_copy(ini_, ini_.parent_path() / first, "免用統一發票章"), first);
    // Same path, new content: the name must change, and the first copy must not be overwritten.
    kestrune::testing::write_file(original, "second picture");
    const std::string second = keep_picture_copy(ini_, original, "免用統一發票章");
    EXPECT_NE(second, first);
    fs::remove(original);
    EXPECT_EQ(kestrune::testing::read_file(ini_.parent_path() / first), "first picture");
    EXPECT_EQ(kestrune::testing::read_file(ini_.parent_path() / second), "second picture");
    // The returned name has no folder, so it can be stored in the INI file as it is and is
    // resolved against that file's folder.
    EXPECT_EQ(resolve_setting_path(ini_, second), ini_.parent_path() / second);

    // Same content as the first stamp copy but another base, so it is a separate file that the
    // removal of stamp copies must not touch.
    const std::string seal = keep_picture_copy(ini_, ini_.parent_path() / first, "負責人章");
    // Removes the copies with this base except the one named last: the first goes, the second
    // stays, and the seal stays because its base differs.
    remove_picture_copies(ini_, "免用統一發票章", second);
    EXPECT_EQ(kestrune::testing::folder_listing(ini_.parent_path()),
              (std::vector<std::string>{second, seal}));
    EXPECT_THROW(keep_picture_copy(ini_, temp_ / "沒有.png", "負責人章"), std::runtime_error);
}

TEST(SettingsFilePath, IsInTheUsersConfigurationFolder) {
    ScratchFolder temp;
    const char* saved = std::getenv("XDG_CONFIG_HOME");
    // Copied at once, since the pointer from getenv may no longer be valid after setenv changes
    // the variable.
    const std::string previous = saved != nullptr ? saved : "";
    ::setenv("XDG_CONFIG_HOME", temp.path().c_str(), 1);
    EXPECT_EQ(settings_file_path(), temp / "kestrune/receipt-window.ini");
    // An unset variable and an empty one are different states, so the variable is removed again if
    // it was not set before.
    if (saved != nullptr) {
        ::setenv("XDG_CONFIG_HOME", previous.c_str(), 1);
    } else {
        ::unsetenv("XDG_CONFIG_HOME");
    }
}

}  // namespace
}  // namespace kestrune::receipt
