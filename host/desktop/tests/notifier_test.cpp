// Desktop notifications on a real session bus (the test runs under dbus-run-session) with the
// small notification service notification-recorder, started by each test that needs one.
#include "host/desktop/notifier.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QJsonArray>
#include <QTest>

#include "common/testing/qt_application.h"
#include "common/testing/test_support.h"
#include "host/desktop/tests/notification_recorder_support.h"
#include "host/desktop/window_receipts.h"
#include "host/receipt/failure.h"
#include "host/receipt/tests/sample_request.h"

namespace kestrune::receipt {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using testing::NotificationRecorder;

const IssuedReceipt kReceipt{"id-1", "/收據/20250104-003-王小明.docx",
                             "/收據/20250104-003-王小明.pdf"};

class Notifications : public ::testing::Test {
  protected:
    bool application_ready = (kestrune::testing::qt_application(), true);
    std::vector<std::string> warnings;
    std::vector<fs::path> opened;
    ReceiptNotifier notifier{[this](const std::string& w) { warnings.push_back(w); },
                             [this](const fs::path& pdf) { opened.push_back(pdf); }};
};

TEST_F(Notifications, AnIssuedReceiptGivesItsNumberBuyerAndTheActionOpen) {
    NotificationRecorder recorder;
    notifier.issued(kReceipt, "王小明");
    const auto received = recorder.received();
    ASSERT_EQ(received.size(), 1u);
    const QJsonObject& shown = received[0];
    EXPECT_EQ(shown["summary"].toString(), "已開立收據");
    EXPECT_EQ(shown["body"].toString(), "收據號碼 20250104-003\n買受人 王小明");
    EXPECT_EQ(shown["actions"].toArray(), QJsonArray({"open", "開啟"}));
    EXPECT_EQ(shown["app_name"].toString(), "免用統一發票收據軟體");
    EXPECT_EQ(shown["desktop-entry"].toString(), "kestrune-receipt");
    EXPECT_EQ(shown["urgency"].toInt(), 1);
    EXPECT_TRUE(warnings.empty());
}

TEST_F(Notifications, TheActionOpenOpensThatReceiptsPdfOnly) {
    NotificationRecorder recorder;
    notifier.issued(kReceipt, "王小明");
    notifier.issued({"id-2", "/收據/20250104-004-.docx", "/收據/20250104-004-.pdf"}, "");
    const auto received = recorder.received();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[1]["body"].toString(), "收據號碼 20250104-004\n買受人（未填）");
    const uint first = received[0]["id"].toInt();

    // Other keys, unknown notifications, and the same signal from anyone but the service do
    // nothing.
    recorder.invoke(first, "default");
    recorder.invoke(first + 100, "open");
    QDBusConnection other = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "other");
    QDBusMessage forged = QDBusMessage::createSignal(
        "/org/freedesktop/Notifications", "org.freedesktop.Notifications", "ActionInvoked");
    forged << first << QString("open");
    other.send(forged);
    QTest::qWait(300);
    EXPECT_TRUE(opened.empty());
    QDBusConnection::disconnectFromBus("other");

    recorder.invoke(first, "open");
    QTRY_COMPARE(opened.size(), 1u);
    EXPECT_EQ(opened[0], kReceipt.pdf);
}

TEST_F(Notifications, AFailedReceiptSaysWhyInPlainChinese) {
    NotificationRecorder recorder;
    notifier.failed("陳美麗", FailureKind::template_missing);
    const auto received = recorder.received();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0]["summary"].toString(), "收據未開立");
    EXPECT_EQ(received[0]["body"].toString().toStdString(),
              "買受人 陳美麗\n" + failure_text(FailureKind::template_missing));
    EXPECT_EQ(received[0]["actions"].toArray(), QJsonArray());
    EXPECT_EQ(received[0]["urgency"].toInt(), 2);
}

TEST_F(Notifications, ABuyerIsEscapedOnlyWhereTheServiceReadsMarkup) {
    {
        NotificationRecorder recorder;
        notifier.issued(kReceipt, "<b>A&B</b>");
        ASSERT_EQ(recorder.received().size(), 1u);
        EXPECT_EQ(recorder.received()[0]["body"].toString(),
                  "收據號碼 20250104-003\n買受人 &lt;b&gt;A&amp;B&lt;/b&gt;");
    }
    ReceiptNotifier fresh([](const std::string&) {}, [](const fs::path&) {});
    NotificationRecorder plain(/*markup=*/false);
    fresh.issued(kReceipt, "<b>A&B</b>");
    ASSERT_EQ(plain.received().size(), 1u);
    EXPECT_EQ(plain.received()[0]["body"].toString(), "收據號碼 20250104-003\n買受人 <b>A&B</b>");
}

TEST_F(Notifications, WithoutANotificationServiceNothingBreaksAndItIsSaidOnce) {
    notifier.issued(kReceipt, "王小明");
    notifier.failed("王小明", FailureKind::conversion);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_THAT(warnings[0], ::testing::HasSubstr("no desktop notification"));
    // A service that comes later is used.
    NotificationRecorder recorder;
    notifier.issued(kReceipt, "王小明");
    EXPECT_EQ(recorder.received().size(), 1u);
}

// A window session's receipts follow the settings file as saved at each receipt, and each one
// gives its notification. Faults found before the office keep this quick: the first receipt
// goes to an output folder that is a file, the second, after the settings changed, lacks its
// template.
TEST_F(Notifications, WindowReceiptsFollowTheSettingsSavedMeanwhile) {
    kestrune::testing::ScratchFolder temp;
    const fs::path ini = temp / "config/receipt-window.ini";
    kestrune::testing::write_file(temp / "檔案", "");
    SettingsValues values;
    values.seller.name = "好日子雜貨店";
    values.output_folder = (temp / "檔案").string();
    save_settings_values(ini, values);
    NotificationRecorder recorder;
    std::vector<std::string> logged;
    WindowReceipts receipts(
        ini, fs::path(KESTRUNE_SOURCE_DIR) / "host/resources",
        [&logged](const std::string& line) { logged.push_back(line); }, notifier);
    // The reason the window is told is the notification's, for the failure's kind.
    const auto told_reason = [&receipts](const channels::ReceiptRequest& request) {
        const channels::ReceiptOutcome outcome = receipts.issue(request);
        EXPECT_EQ(outcome.get<std::string>("結果"), channels::kOutcomeNotIssued);
        return outcome.get<std::string>("原因");
    };
    EXPECT_EQ(told_reason(testing::sample_request()), failure_text(FailureKind::output_folder));
    values.output_folder = (temp / "收據").string();
    values.template_path = (temp / "沒有的範本.docx").string();
    save_settings_values(ini, values);  // as 賣方設定 saves while the window is open
    EXPECT_EQ(told_reason(testing::sample_request()), failure_text(FailureKind::template_missing));
    // A request that cannot be read is told too, without a buyer.
    channels::ReceiptRequest broken = testing::sample_request();
    broken.set("買受人", true);
    EXPECT_EQ(told_reason(broken), failure_text(FailureKind::request));

    // Each failure is logged once, with the technical reason (beside what the issuer logs, such
    // as the journal entries a folder that is a file cannot hold).
    std::vector<std::string> not_issued;
    for (const std::string& line : logged) {
        if (line.starts_with("the receipt was not issued: ")) {
            not_issued.push_back(line);
        }
    }
    ASSERT_EQ(not_issued.size(), 3u);
    EXPECT_THAT(not_issued[1], ::testing::HasSubstr("沒有的範本.docx"));
    EXPECT_THAT(not_issued[2], ::testing::HasSubstr("買受人"));

    auto received = recorder.received();
    ASSERT_EQ(received.size(), 3u);
    EXPECT_EQ(received[2]["summary"].toString(), "收據未開立");
    EXPECT_EQ(received[2]["body"].toString().toStdString(),
              "買受人（未填）\n" + failure_text(FailureKind::request));
    received.pop_back();
    for (const QJsonObject& shown : received) {
        EXPECT_EQ(shown["summary"].toString(), "收據未開立");
        EXPECT_THAT(shown["body"].toString().toStdString(), ::testing::HasSubstr("買受人 王小明"));
    }
    EXPECT_EQ(received[1]["body"].toString().toStdString(),
              "買受人 王小明\n" + failure_text(FailureKind::template_missing));
}

}  // namespace
}  // namespace kestrune::receipt
