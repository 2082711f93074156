// The seller settings dialog on real widgets under the offscreen platform, driven with QTest:
// the uniform-number table typed into its field, a first start, stamps, template and output
// folder picked through a chooser that answers for the file dialogs, printing on issue, and bad
// values that are shown and kept out of the file.
#include "host/settings/settings_dialog.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <set>

#include "Panekit/tests/screen_check.h"
#include "common/testing/qt_application.h"
#include "common/testing/test_support.h"
#include "common/tests/uniform_number_cases.h"
#include "host/receipt/journal.h"
#include "host/receipt/receipt_fills.h"
#include "host/receipt/tests/template_fixture.h"
#include "host/settings/tests/answering_chooser.h"

namespace kestrune::receipt {
namespace {

namespace fs = std::filesystem;
using kestrune::testing::ScratchFolder;
using ::testing::HasSubstr;

const fs::path kResources = fs::path(KESTRUNE_SOURCE_DIR) / "host/resources";

class SettingsDialogTest : public ::testing::Test {
  protected:
    bool application_ready = (kestrune::testing::qt_application(), true);  // before any widget

    void open(bool first_start = false) {
        SettingsContext context;
        context.settings_file = ini;
        context.resource_folder = kResources;
        context.chooser = chooser;
        dialog = std::make_unique<SettingsDialog>(context, first_start);
        dialog->show();
    }
    template <class T = QWidget>
    T* find(const QString& name) {
        T* widget = dialog->findChild<T*>(name);
        EXPECT_NE(widget, nullptr) << "no widget named " << name.toStdString();
        return widget;
    }
    void type(const QString& field, const QString& text) {
        QLineEdit* edit = find<QLineEdit>(field);
        edit->clear();
        const bool ascii =
            std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
        if (ascii) {
            QTest::keyClicks(edit, text);
        } else {
            edit->insert(text);  // as an input method commits Chinese
        }
    }
    void click(const QString& button) {
        QTest::mouseClick(find<QPushButton>(button), Qt::LeftButton);
    }
    // The text shown beside a field ("" when nothing is shown).
    QString note(const QString& label) {
        auto* shown = find<QLabel>(label);
        return shown->isVisible() ? shown->text() : QString();
    }
    // A settings file with a seller: the dialog then opens as it does after the first start.
    void fill_seller_file() {
        SettingsValues values;
        values.seller.name = "老店";
        save_settings_values(ini, values);
    }
    void fill_seller() {
        type("營業人名稱", "好日子雜貨店");
        type("統一編號", "04595257");
        type("地址", "新北市板橋區文化路一段1號");
        type("電話", "(02)2960-0000");
    }
    fs::path picture(const std::string& name, const char* format, QSize size) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::red);
        const fs::path file = temp / name;
        EXPECT_TRUE(image.save(QString::fromStdString(file.string()), format));
        return file;
    }

    ScratchFolder temp;
    fs::path ini = temp / "config/kestrune/receipt-window.ini";
    std::shared_ptr<testing::AnsweringChooser> chooser =
        std::make_shared<testing::AnsweringChooser>();
    std::unique_ptr<SettingsDialog> dialog;
};

class UniformNumberField : public SettingsDialogTest,
                           public ::testing::WithParamInterface<kestrune::testing::NumberCase> {};

TEST_P(UniformNumberField, ShowsWhyANumberIsWrongBesideIt) {
    open();
    type("統一編號", QString::fromUtf8(GetParam().number));
    const QString shown = note("統一編號_說明");
    EXPECT_EQ(shown.isEmpty(), GetParam().valid) << shown.toStdString();
    if (!GetParam().valid) {
        EXPECT_THAT(shown.toStdString(), HasSubstr("統一編號"));
    }
}

INSTANTIATE_TEST_SUITE_P(Numbers, UniformNumberField,
                         ::testing::ValuesIn(kestrune::testing::kNumberCases));

TEST_F(SettingsDialogTest, FirstStartAsksForTheSellerAndSavesIt) {
    write_settings_if_missing(ini, [](const std::string&) {});  // the sample file, no name
    open(/*first_start=*/true);
    EXPECT_EQ(dialog->windowTitle(), "賣方設定");
    EXPECT_THAT(find<QLabel>("說明")->text().toStdString(), HasSubstr("請先填寫營業人的資料"));
    // The sample seller is a hint, not a value.
    EXPECT_EQ(find<QLineEdit>("地址")->text(), "");
    EXPECT_THAT(find<QLineEdit>("地址")->placeholderText().toStdString(), HasSubstr("範例路"));
    EXPECT_EQ(find<QLineEdit>("統一編號")->text(), "");

    click("儲存");
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(note("營業人名稱_說明"), "請填營業人名稱，收據上會印出它。");
    EXPECT_TRUE(needs_seller_setup(ini));

    fill_seller();
    EXPECT_EQ(note("營業人名稱_說明"), "");
    click("儲存");
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_FALSE(needs_seller_setup(ini));
    const ReceiptSettings saved = load_settings(
        ini, kResources, [](const std::string& warning) { ADD_FAILURE() << warning; });
    EXPECT_EQ(saved.seller, (SellerDetails{"好日子雜貨店", "04595257", "新北市板橋區文化路一段1號",
                                           "(02)2960-0000"}));
    EXPECT_EQ(saved.exempt_stamp_picture, kResources / "免用統一發票章.png");
    EXPECT_EQ(saved.template_path, kResources / "收據範本.docx");
    EXPECT_EQ(saved.output_folder, fs::path());
    EXPECT_EQ(saved.product_page, default_settings({}).product_page);
}

TEST_F(SettingsDialogTest, ABadNumberIsShownAndKeptOutOfTheFile) {
    SettingsValues before;
    before.seller = {"老店", "04595257", "", ""};
    save_settings_values(ini, before);
    open();
    EXPECT_EQ(find<QLineEdit>("統一編號")->text(), "04595257");
    type("統一編號", "04595253");
    type("營業人名稱", "新店名");
    EXPECT_EQ(note("統一編號_說明"), "統一編號的檢查碼不符，請再核對一次");
    click("儲存");
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_THAT(note("設定_狀態").toStdString(), HasSubstr("還沒有儲存"));
    EXPECT_EQ(read_settings_values(ini), before);  // nothing written, not even the good name
    auto* number = find<QLineEdit>("統一編號");
    number->setFocus();
    number->end(false);
    QTest::keyClick(number, Qt::Key_Backspace);  // 0459525: still no number
    EXPECT_THAT(note("設定_狀態").toStdString(), HasSubstr("還沒有儲存"));
    number->selectAll();
    QTest::keyClick(number, Qt::Key_Backspace);  // no number at all is allowed
    EXPECT_EQ(note("設定_狀態"), "") << "the refusal goes once the field is fixed";
    click("儲存");
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(read_settings_values(ini).seller, (SellerDetails{"新店名", "", "", ""}));
}

TEST_F(SettingsDialogTest, ExistingSampleValuesAreShownAsValues) {
    SettingsValues before;
    before.seller = default_settings({}).seller;
    save_settings_values(ini, before);
    open();
    EXPECT_EQ(find<QLineEdit>("營業人名稱")->text(), "範例商行");
    EXPECT_EQ(find<QLineEdit>("統一編號")->text(), "12345675");
}

TEST_F(SettingsDialogTest, PrintOnIssueIsSavedWithThePrinterKept) {
    SettingsValues before;
    before.seller.name = "老店";
    before.print = {false, "倉庫印表機"};  // a printer no print server offers here
    save_settings_values(ini, before);
    open();
    auto* after_issue = find<QCheckBox>("after_issue");
    EXPECT_FALSE(after_issue->isChecked());
    EXPECT_EQ(find<QComboBox>("printer")->currentData().toString(), "倉庫印表機");
    after_issue->click();
    click("儲存");
    ASSERT_EQ(dialog->result(), QDialog::Accepted) << note("設定_狀態").toStdString();
    EXPECT_EQ(read_settings_values(ini).print, (PrintSettings{true, "倉庫印表機"}));
    EXPECT_EQ(load_settings(ini, kResources, [](const std::string&) {}).print,
              (PrintSettings{true, "倉庫印表機"}));
}

TEST_F(SettingsDialogTest, AStampPickedIsPreviewedAtPrintedSizeAndCopied) {
    fill_seller_file();
    open();
    const fs::path jpeg = picture("我的章.JPG", "JPEG", {400, 100});  // twice as wide as the box
    chooser->answers = {jpeg};
    click("免用統一發票章_選擇");
    EXPECT_EQ(note("免用統一發票章_說明"), "");
    auto* preview = find<QLabel>("免用統一發票章_預覽");
    const int dpi_x = preview->logicalDpiX();
    const QSize box(
        static_cast<int>(std::lround(kExemptStampBox.width_in * dpi_x)),
        static_cast<int>(std::lround(kExemptStampBox.height_in * preview->logicalDpiY())));
    EXPECT_EQ(preview->size(), box + QSize(2, 2));
    // Fitted into the box, its proportions kept: the full width, a quarter of it high.
    EXPECT_EQ(preview->pixmap().width(), box.width());
    EXPECT_EQ(preview->pixmap().height(), box.width() / 4);

    click("儲存");
    ASSERT_EQ(dialog->result(), QDialog::Accepted) << note("設定_狀態").toStdString();
    const std::string copy = read_settings_values(ini).exempt_stamp;
    EXPECT_THAT(copy, ::testing::MatchesRegex("免用統一發票章-[0-9a-f]{8}\\.jpg"));
    fs::remove(jpeg);  // the original goes; receipts keep their stamp
    const ReceiptSettings settings =
        load_settings(ini, kResources, [](const std::string& w) { ADD_FAILURE() << w; });
    EXPECT_EQ(settings.exempt_stamp_picture, ini.parent_path() / copy);
    EXPECT_TRUE(fs::is_regular_file(settings.exempt_stamp_picture));
    EXPECT_EQ(settings.owner_seal_picture, kResources / "負責人章.png");

    // Back to the sample: saved as the default, and the copy is tidied away.
    open();
    click("免用統一發票章_範例");
    click("儲存");
    ASSERT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(read_settings_values(ini).exempt_stamp, "");
    EXPECT_EQ(kestrune::testing::folder_listing(ini.parent_path()),
              std::vector<std::string>{"receipt-window.ini"});
}

TEST_F(SettingsDialogTest, APictureThatIsNoPngOrJpegIsRefused) {
    fill_seller_file();
    open();
    const fs::path gif = picture("章.gif", "BMP", {10, 10});  // a BMP under another name
    kestrune::testing::write_file(temp / "章.png", "not a picture");
    for (const fs::path& file : {gif, temp / "章.png", temp / "沒有.png"}) {
        chooser->answers = {file};
        click("負責人章_選擇");
        EXPECT_FALSE(note("負責人章_說明").isEmpty()) << file;
        click("儲存");
        EXPECT_TRUE(dialog->isVisible()) << file;
    }
    EXPECT_EQ(read_settings_values(ini).owner_seal, "");
    EXPECT_EQ(kestrune::testing::folder_listing(ini.parent_path()),
              std::vector<std::string>{"receipt-window.ini"});
}

TEST_F(SettingsDialogTest, ASavedStampThatHasGoneIsShownNotReplaced) {
    SettingsValues before;
    before.seller.name = "老店";
    before.owner_seal = "/nowhere/負責人章.png";
    save_settings_values(ini, before);
    open();
    EXPECT_THAT(note("負責人章_說明").toStdString(), HasSubstr("/nowhere/負責人章.png"));
    click("儲存");
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(read_settings_values(ini), before);
    click("負責人章_範例");
    click("儲存");
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(read_settings_values(ini).owner_seal, "");
}

TEST_F(SettingsDialogTest, ATemplatePickedListsThePlaceholdersItLacks) {
    fill_seller_file();
    // The shipped template without its phone line and owner's seal.
    const fs::path mine = temp / "我的範本.docx";
    testing::save_without(testing::shipped_template(), {"{{賣方電話}}", "{{負責人章}}"}, mine);
    kestrune::testing::write_file(temp / "假的.docx", "not a document");

    open();
    EXPECT_EQ(find<QLineEdit>("範本")->text(), "程式附的範本");
    chooser->answers = {temp / "假的.docx"};
    click("範本_選擇");
    EXPECT_THAT(note("範本_說明").toStdString(), HasSubstr("無法當作 Word 範本開啟"));
    click("儲存");
    EXPECT_TRUE(dialog->isVisible());

    chooser->answers = {mine};
    click("範本_選擇");
    EXPECT_EQ(note("範本_說明").toStdString(),
              "範本缺少這些欄位，收據上不會有它們的內容：{{賣方電話}}、{{負責人章}}");
    click("儲存");  // lacking placeholders is a remark, not a fault
    ASSERT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(read_settings_values(ini).template_path, mine.string());

    open();  // shown again, with its remark
    EXPECT_EQ(find<QLineEdit>("範本")->text().toStdString(), mine.string());
    EXPECT_THAT(note("範本_說明").toStdString(), HasSubstr("{{負責人章}}"));
    click("範本_程式附的");
    EXPECT_EQ(note("範本_說明"), "");
    click("儲存");
    EXPECT_EQ(read_settings_values(ini).template_path, "");
}

TEST_F(SettingsDialogTest, TheOutputFolderMustBeAFullPathToAFolder) {
    fill_seller_file();
    kestrune::testing::write_file(temp / "檔案", "");
    open();
    EXPECT_THAT(find<QLineEdit>("輸出資料夾")->placeholderText().toStdString(),
                HasSubstr("Kestrune/免用統一發票收據"));
    const std::pair<std::string, bool> cases[] = {
        {"收據", false},
        {(temp / "檔案").string(), false},
        {(temp / "新的資料夾/收據").string(), true},  // made with the first receipt
        {temp.path().string(), true},
        {"", true},
    };
    for (const auto& [typed, usable] : cases) {
        type("輸出資料夾", QString::fromStdString(typed));
        EXPECT_EQ(dialog->save(), usable) << typed;
        EXPECT_EQ(note("輸出資料夾_說明").isEmpty(), usable) << typed;
        if (usable) {
            EXPECT_EQ(read_settings_values(ini).output_folder, typed);
            open();
        }
    }
    chooser->answers = {temp.path()};
    click("輸出資料夾_選擇");
    EXPECT_EQ(find<QLineEdit>("輸出資料夾")->text().toStdString(), temp.path().string());
}

// What a screen reader hears: every field and button has a name of its own, the caption beside
// it (Qt would otherwise name each field after its group: four fields all called 營業人).
TEST_F(SettingsDialogTest, EveryFieldAndButtonHasANameOfItsOwn) {
    open(true);
    const auto spoken = [](QWidget* widget) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        return accessible ? accessible->text(QAccessible::Name) : QString();
    };
    std::set<QString> names;
    std::vector<QWidget*> controls;
    for (auto* field : dialog->findChildren<QLineEdit*>()) {
        controls.push_back(field);
    }
    for (auto* button : dialog->findChildren<QAbstractButton*>()) {
        controls.push_back(button);
    }
    for (auto* box : dialog->findChildren<QComboBox*>()) {
        controls.push_back(box);
    }
    for (QWidget* control : controls) {
        if (!control->isVisibleTo(dialog.get()) || control->parent()->inherits("QComboBox")) {
            continue;
        }
        const QString name = spoken(control);
        SCOPED_TRACE(control->objectName().toStdString() + " " + name.toStdString());
        EXPECT_FALSE(name.trimmed().isEmpty());
        EXPECT_TRUE(names.insert(name).second) << "two controls with this name";
    }
    const struct {
        const char* object;
        const char* name;
    } expected[] = {{"營業人名稱", "營業人名稱"},
                    {"統一編號", "統一編號"},
                    {"地址", "地址"},
                    {"電話", "電話"},
                    {"輸出資料夾", "收據資料夾"}};
    for (const auto& control : expected) {
        SCOPED_TRACE(control.object);
        EXPECT_EQ(spoken(find(control.object)).toStdString(), control.name);
    }
}

// Another folder chosen: both folders are remembered for the book, and the operator is asked
// whether the old folder's receipts move; moved, they are in the new folder and its journal.
TEST_F(SettingsDialogTest, ChangingTheFolderKeepsOneBookAndOffersToMoveTheReceipts) {
    const fs::path old_folder = temp / "舊收據";
    const fs::path new_folder = temp / "新收據";
    const fs::path pdf = old_folder / "20261217-001-山河文具行.pdf";
    fs::create_directories(old_folder);
    kestrune::testing::write_file(pdf, "pdf");
    Journal(old_folder)
        .append({{"id", "20261217T090000-1-1"}, {"event", "received"}, {"pdf", pdf.string()}});
    Journal(old_folder)
        .append({{"id", "20261217T090000-1-1"}, {"event", "issued"}, {"pdf", pdf.string()}});
    SettingsValues values;
    values.seller.name = "老店";
    values.output_folder = old_folder.string();
    save_settings_values(ini, values);

    for (const bool move : {false, true}) {
        SCOPED_TRACE(move ? "moved" : "left");
        const fs::path chosen = move ? new_folder : temp / "另一個";
        chooser->move_answer = move;
        chooser->move_questions.clear();
        chooser->told.clear();
        open();
        type("輸出資料夾", QString::fromStdString(chosen.string()));
        ASSERT_TRUE(dialog->save());
        ASSERT_EQ(chooser->move_questions.size(), 1u);
        EXPECT_EQ(chooser->move_questions[0], std::pair(old_folder, chosen));
        EXPECT_EQ(fs::exists(chosen / pdf.filename()), move);
        EXPECT_EQ(fs::exists(pdf), !move);
        ASSERT_EQ(chooser->told.size(), move ? 1u : 0u);
        if (move) {
            EXPECT_THAT(chooser->told[0].toStdString(), HasSubstr("已搬移 1 筆"));
            EXPECT_THAT(kestrune::testing::read_file(Journal(new_folder).file()),
                        HasSubstr((new_folder / pdf.filename()).string()));
        }
        // Back to the old folder for the next round, which then has nothing to move.
        values.output_folder = old_folder.string();
        save_settings_values(ini, values);
    }
    const ReceiptSettings settings = load_settings(ini, kResources, [](const std::string&) {});
    EXPECT_EQ(settings.known_folders,
              (std::vector<fs::path>{old_folder, temp / "另一個", new_folder}));

    // A folder without receipts is not offered for a move.
    chooser->move_questions.clear();
    open();
    type("輸出資料夾", QString::fromStdString((temp / "第三個").string()));
    ASSERT_TRUE(dialog->save());
    EXPECT_TRUE(chooser->move_questions.empty());
}

// On a small laptop's screen at each scale factor (a process of its own per factor): the dialog
// whole on the screen, its groups scrolling, 儲存 in view without scrolling, also once a refused
// save has put a reason beside each field; the stamp previews drawn in the screen's pixels.
class SettingsOnSmallScreen : public SettingsDialogTest,
                              public ::testing::WithParamInterface<double> {};

TEST_P(SettingsOnSmallScreen, FitsWithSaveInView) {
    if (!panekit::testing::on_small_screen(GetParam())) {
        return;
    }
    for (const bool first_start : {true, false}) {
        SCOPED_TRACE(first_start ? "first start" : "later");
        open(first_start);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        if (first_start) {
            type("統一編號", "12345678");
            click("儲存");  // refused: no name, a wrong number; both say why beside the field
            ASSERT_NE(note("營業人名稱_說明"), "");
            ASSERT_NE(note("統一編號_說明"), "");
        }
        QCoreApplication::processEvents();
        // Room to spare for a desktop's panels, or a still smaller screen: the groups scroll.
        EXPECT_LE(dialog->minimumSizeHint().height(), panekit::testing::kSmallScreen.height() / 2);
        panekit::testing::expect_fits(*dialog);
        for (const char* button : {"儲存", "取消"}) {
            QWidget* shown = find(button);
            for (QWidget* holder = shown; holder != nullptr; holder = holder->parentWidget()) {
                EXPECT_EQ(qobject_cast<QScrollArea*>(holder), nullptr)
                    << button << " is in the part that scrolls";
            }
            EXPECT_TRUE(dialog->rect().contains(
                QRect(shown->mapTo(dialog.get(), QPoint(0, 0)), shown->size())))
                << panekit::testing::describe(*shown);
        }
        for (const char* stamp : {"免用統一發票章_預覽", "負責人章_預覽"}) {
            EXPECT_GE(find<QLabel>(stamp)->pixmap().devicePixelRatio(), GetParam()) << stamp;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Scales, SettingsOnSmallScreen,
                         ::testing::ValuesIn(panekit::testing::kScaleFactors),
                         panekit::testing::scale_name);

}  // namespace
}  // namespace kestrune::receipt
