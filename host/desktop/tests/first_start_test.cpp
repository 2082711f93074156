// The operator's first day, end to end under a real X server (xvfb-run) with a session bus of the
// test's own (dbus-run-session): no settings -> 賣方設定 appears before the window -> filled and
// saved (both stamps picked, a template of the operator's) -> the receipt window appears -> a
// receipt carries the new seller and both stamps (pdftotext; the stamp pictures in the .docx),
// and each receipt of the session gives one notification with its outcome, a failed one too.
// The real window module, the real receipt worker, the real parts module, the real office.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <cstdlib>

#include "Docweave/package/package.h"
#include "host/desktop/tests/notification_recorder_support.h"
#include "host/desktop/window_module.h"
#include "host/desktop/window_start.h"
#include "host/receipt/failure.h"
#include "host/receipt/receipt_settings.h"
#include "host/receipt/tests/receipt_test_support.h"
#include "host/settings/tests/answering_chooser.h"

namespace kestrune::receipt {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

QWidget* shown(const char* name) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == name && widget->isVisible()) {
            return widget;
        }
    }
    return nullptr;
}

template <class Condition>
bool wait_for(Condition done, int seconds) {
    for (int waited = 0; waited < seconds * 1000 && !done(); waited += 50) {
        QTest::qWait(50);
    }
    return done();
}

// Types `text` into the line edit `name` in `parent`: ASCII key by key, Chinese as an input
// method commits it.
void type(QWidget* parent, const char* name, const QString& text) {
    auto* field = parent->findChild<QLineEdit*>(name);
    ASSERT_NE(field, nullptr) << name;
    field->setFocus();
    if (text.front().unicode() < 0x80) {
        QTest::keyClicks(field, text);
    } else {
        field->insert(text);
    }
}

void click(QWidget* parent, const char* name) {
    auto* button = parent->findChild<QAbstractButton*>(name);
    ASSERT_NE(button, nullptr) << name;
    QTest::mouseClick(button, Qt::LeftButton);
}

// A picture of one colour, as the operator's own stamp.
fs::path stamp_picture(const fs::path& file, const char* format, QColor colour) {
    QImage image(300, 150, QImage::Format_RGB32);
    image.fill(colour);
    EXPECT_TRUE(image.save(QString::fromStdString(file.string()), format));
    return file;
}

TEST(FirstStart, TheSellerSetUpInTheDialogIsOnTheFirstReceipt) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "runs under xvfb-run";
    kestrune::testing::ScratchFolder home;
    ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    ::setenv("KESTRUNE_DRIVE_C", (home / "c").c_str(), 1);
    int argc = 1;
    char name[] = "first_start_test";
    char* argv[] = {name, nullptr};
    QApplication application(argc, argv);
    testing::NotificationRecorder notifications;

    const channels::GuiEntry gui = load_window_module(fs::path(KESTRUNE_LIB_DIR) / "libGUI.so");
    std::vector<std::string> warnings;
    PartsContext setup;
    setup.settings_file = settings_file_path();
    setup.resource_folder = testing::resource_folder();
    setup.warn = [&warnings](const std::string& warning) { warnings.push_back(warning); };
    auto chooser = std::make_shared<testing::AnsweringChooser>();
    const fs::path exempt = stamp_picture(home / "我的發票章.png", "PNG", QColor("#c00000"));
    const fs::path owner = stamp_picture(home / "負責人.jpg", "JPEG", QColor("#0000c0"));
    const fs::path my_template = home / "我的範本.docx";
    fs::copy_file(setup.resource_folder / "收據範本.docx", my_template);
    chooser->answers = {exempt, owner, my_template};
    setup.chooser = chooser;
    setup.open_file = [](const fs::path&) {};
    ASSERT_FALSE(fs::exists(setup.settings_file));

    // The dialog: filled and saved from a timer of the dialog's own event loop.
    bool dialog_seen = false;
    bool window_after_dialog = false;
    QTimer dialog_step;
    QObject::connect(&dialog_step, &QTimer::timeout, [&] {
        QWidget* dialog = shown("賣方設定");
        if (dialog == nullptr) {
            return;
        }
        dialog_step.stop();
        dialog_seen = true;
        window_after_dialog = shown("app") == nullptr;  // the window waits for the dialog
        type(dialog, "營業人名稱", "好日子雜貨店");
        type(dialog, "統一編號", "04595257");
        type(dialog, "地址", "新北市板橋區文化路一段1號");
        type(dialog, "電話", "(02)2960-0000");
        click(dialog, "免用統一發票章_選擇");
        click(dialog, "負責人章_選擇");
        click(dialog, "範本_選擇");
        click(dialog, "儲存");
    });
    dialog_step.start(50);

    // The window: two receipts, the second after the template has gone; then closed.
    std::size_t after_first = 0;
    QTimer window_step;
    QObject::connect(&window_step, &QTimer::timeout, [&] {
        QWidget* app = shown("app");
        if (app == nullptr) {
            return;
        }
        window_step.stop();
        type(app, "買受人", "陳美麗");
        type(app, "統一編號", "24536806");
        type(app, "商品名稱1", "毛巾");
        type(app, "商品數量1", "2");
        type(app, "商品單價1", "150");
        click(app, "免用統一發票章");
        click(app, "負責人章");
        click(app, "輸出單據");
        wait_for([&] { return !notifications.received().empty(); }, 180);
        after_first = notifications.received().size();
        fs::remove(my_template);
        type(app, "商品數量1", "3");  // the same receipt again would be asked about first
        click(app, "輸出單據");
        wait_for([&] { return notifications.received().size() > after_first; }, 60);
        app->close();
    });
    window_step.start(50);
    QTimer::singleShot(300'000, [] {
        ADD_FAILURE() << "still running after five minutes";
        QApplication::closeAllWindows();
    });

    // 賣方設定 and the receipts from the program's own parts module, as the program loads it.
    WindowParts parts(module_makers(KESTRUNE_PARTS_MODULE, setup), setup.warn);
    EXPECT_TRUE(run_receipt_window(gui, setup.settings_file, parts));
    EXPECT_TRUE(dialog_seen);
    EXPECT_TRUE(window_after_dialog);

    // The settings file holds the seller, the stamps' copies and the template.
    const ReceiptSettings saved =
        load_settings(setup.settings_file, setup.resource_folder, [](const std::string&) {});
    EXPECT_EQ(saved.seller, (SellerDetails{"好日子雜貨店", "04595257", "新北市板橋區文化路一段1號",
                                           "(02)2960-0000"}));
    EXPECT_EQ(saved.exempt_stamp_picture.parent_path(), setup.settings_file.parent_path());

    // The first receipt carries them.
    const fs::path folder = home / "c/Kestrune/免用統一發票收據";
    const std::vector<std::string> files = testing::receipt_files(folder);
    ASSERT_EQ(files.size(), 2u) << ::testing::PrintToString(warnings);
    const fs::path docx = folder / files[0];
    const fs::path pdf = folder / files[1];
    const std::string text = testing::pdf_text(pdf);
    EXPECT_THAT(text, HasSubstr("好日子雜貨店"));
    EXPECT_THAT(text, HasSubstr("04595257"));
    EXPECT_THAT(text, HasSubstr("新北市板橋區文化路一段1號"));
    EXPECT_THAT(text, HasSubstr("陳美麗"));
    const auto package = docweave::Package::open(docx);
    std::vector<std::string> media;
    for (const std::string& part : package.part_names()) {
        if (part.starts_with("word/media/")) {
            media.push_back(package.read_part(part));
        }
    }
    for (const fs::path& picture : {exempt, owner}) {
        const std::string bytes = kestrune::testing::read_file(picture);
        EXPECT_NE(std::find(media.begin(), media.end(), bytes), media.end())
            << picture << " is not in the receipt";
    }

    // One notification per receipt: the first issued, the second failed for the template.
    const auto received = notifications.received();
    ASSERT_EQ(after_first, 1u);
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0]["summary"].toString(), "已開立收據");
    EXPECT_THAT(received[0]["body"].toString().toStdString(), HasSubstr("買受人 陳美麗"));
    EXPECT_THAT(received[0]["body"].toString().toStdString(),
                HasSubstr(files[0].substr(0, std::string("20250104-001").size())));
    EXPECT_EQ(received[1]["summary"].toString(), "收據未開立");
    EXPECT_THAT(received[1]["body"].toString().toStdString(),
                HasSubstr(failure_text(FailureKind::template_missing)));
}

}  // namespace
}  // namespace kestrune::receipt
