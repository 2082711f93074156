// The whole program's path of one receipt: the real window module
// (build/lib/<triplet>/kestrune/libGUI.so) under the offscreen platform, driven with QTest, the
// real receipt worker, the real template and office. The request's "存檔路徑"
// (C:/Kestrune/免用統一發票收據/) is mapped into a temporary drive.
#include "host/desktop/window_session.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QDate>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <cstdlib>

#include "host/desktop/receipt_outcome.h"
#include "host/desktop/window_module.h"
#include "host/receipt/receipt_issuer.h"
#include "host/receipt/tests/receipt_test_support.h"

namespace kestrune::receipt {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

QWidget* main_window() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == "app" && widget->isVisible()) {
            return widget;
        }
    }
    return nullptr;
}

// Waits, handling events, until `done` holds or `seconds` pass; returns whether it held.
template <class Condition>
bool wait_for(Condition done, int seconds) {
    for (int waited = 0; waited < seconds * 1000; waited += 50) {
        if (done()) {
            return true;
        }
        QTest::qWait(50);
    }
    return done();
}

// What the operator does, run inside the window's event loop. Records what it saw.
struct Operator {
    bool window_seen = false;
    bool busy_caption_seen = false;
    // Set once the operator has looked for the busy caption, seen or not. The receipt waits for
    // it, so the caption shows however fast the office is (a warm one takes less than the
    // window's half-second refresh).
    std::atomic<bool> caption_looked_for = false;
    bool idle_again = false;

    void work() {
        if (!wait_for([] { return main_window() != nullptr; }, 30)) {
            return;
        }
        window_seen = true;
        QWidget* app = main_window();
        const auto type = [app](const char* name, const QString& text) {
            auto* field = app->findChild<QLineEdit*>(name);
            ASSERT_NE(field, nullptr) << name;
            field->setFocus();
            if (text.front().unicode() < 0x80) {
                QTest::keyClicks(field, text);
            } else {
                // Chinese arrives through the input method, as the operator's IME commits it.
                QInputMethodEvent commit;
                commit.setCommitString(text);
                QApplication::sendEvent(field, &commit);
            }
        };
        type("買受人", "陳美麗");
        type("統一編號", "24536806");  // a valid number: the window asks about others
        const QStringList names = {"毛巾", "肥皂", "牙刷"};
        const QStringList quantities = {"2", "10", "3"};
        const QStringList prices = {"150", "35", "40"};
        for (int row = 0; row < 3; ++row) {
            const std::string n = std::to_string(row + 1);
            type(("商品名稱" + n).c_str(), names[row]);
            type(("商品數量" + n).c_str(), quantities[row]);
            type(("商品單價" + n).c_str(), prices[row]);
        }
        auto* output = app->findChild<QAbstractButton*>("輸出單據");
        ASSERT_NE(output, nullptr);
        QTest::mouseClick(output, Qt::LeftButton);
        busy_caption_seen = wait_for([output] { return output->text().startsWith("輸出中"); }, 30);
        caption_looked_for = true;
        caption_looked_for.notify_all();
        idle_again = wait_for([output] { return output->text() == "輸出單據"; }, 120);
    }
};

TEST(WindowSession, ATypedReceiptBecomesDocxAndPdfAndClosingEndsTheWorker) {
    kestrune::testing::ScratchFolder drive;
    ::setenv("KESTRUNE_DRIVE_C", drive.path().c_str(), 1);
    int argc = 1;
    char name[] = "window_session_test";
    char* argv[] = {name, nullptr};
    QApplication application(argc, argv);

    const channels::GuiEntry gui = load_window_module(fs::path(KESTRUNE_LIB_DIR) / "libGUI.so");
    std::vector<std::string> warnings;
    const Warn warn = [&warnings](const std::string& message) { warnings.push_back(message); };
    ReceiptIssuer issuer(testing::settings_for({}), warn);

    Operator person;
    QTimer::singleShot(0, [&person] {
        person.work();
        if (QWidget* app = main_window()) {
            app->close();  // the operator closes the window: the close sequence follows
        }
    });
    // A guard so that a window that never closes fails the test instead of hanging it.
    QTimer::singleShot(300'000, [] {
        ADD_FAILURE() << "the window was still open after five minutes";
        QApplication::closeAllWindows();
    });
    // Returns once the worker has ended.
    run_window_session(gui, [&issuer, &person](const channels::ReceiptRequest& request) {
        person.caption_looked_for.wait(false);  // the window shows the receipt in hand first
        return issued_outcome(issuer.issue(request));
    });

    EXPECT_TRUE(person.window_seen);
    EXPECT_TRUE(person.busy_caption_seen);
    EXPECT_TRUE(person.idle_again);
    EXPECT_TRUE(warnings.empty()) << warnings.front();

    const fs::path folder = drive / "Kestrune/免用統一發票收據";
    const QDate today = QDate::currentDate();
    const std::string day = today.toString("yyyyMMdd").toStdString();
    const std::vector<std::string> files = testing::receipt_files(folder);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0], day + "-001-陳美麗.docx");
    EXPECT_EQ(files[1], day + "-001-陳美麗.pdf");
    const std::string text = testing::pdf_text(folder / files[1]);
    const std::string roc_date = "中華民國" + std::to_string(today.year() - 1911) + "年" +
                                 std::to_string(today.month()) + "月" +
                                 std::to_string(today.day()) + "日";
    for (const std::string& expected :
         {std::string("陳美麗"), std::string("24536806"), std::string("毛巾"), std::string("肥皂"),
          std::string("牙刷"), std::string("300"), std::string("350"), std::string("120"),
          std::string("770"), std::string("新臺幣柒佰柒拾元整"), roc_date}) {
        EXPECT_THAT(text, HasSubstr(expected));
    }
    const std::vector<nlohmann::json> journal = testing::journal_lines(folder);
    ASSERT_EQ(journal.size(), 2u);
    EXPECT_EQ(journal[1]["event"], "issued");
}

}  // namespace
}  // namespace kestrune::receipt
