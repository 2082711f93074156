// 收據簿 driven with QTest under the offscreen platform: typing narrows the table, the date range
// narrows it, export writes the rows shown, the desktop is asked to open the PDF and the folder,
// 重印 reaches a real print server (print/tests/private_cups.h), 重新開立 asks first and hands the
// journalled request over, and the book follows the journal as others append to it.
#include "host/book/receipt_book_window.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <fstream>

#include "common/testing/qt_application.h"
#include "common/testing/test_support.h"
#include "host/book/receipt_book_model.h"
#include "host/print/tests/book_test_support.h"
#include "host/print/tests/private_cups.h"
#include "host/receipt/failure.h"
#include "host/receipt/journal.h"
#include "host/receipt/request_json.h"

namespace kestrune::receipt {
namespace {

namespace fs = std::filesystem;
using kestrune::testing::ScratchFolder;
using ::testing::HasSubstr;
using testing::PrivateCups;
using Json = nlohmann::ordered_json;

// Opens nothing: remembers what it was asked, answers as told.
class RecordingDesktop : public BookDesktop {
  public:
    bool open_file(const fs::path& file) override {
        files.push_back(file);
        return true;
    }
    bool open_folder(const fs::path& folder) override {
        folders.push_back(folder);
        return true;
    }
    std::optional<fs::path> choose_csv_file(QWidget*, const fs::path& suggested) override {
        suggestions.push_back(suggested);
        return csv_file;
    }
    bool confirm(QWidget*, const QString&, const QString& question) override {
        questions.push_back(question);
        return answer;
    }

    std::vector<fs::path> files, folders, suggestions;
    std::optional<fs::path> csv_file;
    std::vector<QString> questions;
    bool answer = false;
};

class ReceiptBookWindowTest : public ::testing::Test {
  protected:
    ReceiptBookWindowTest() {
        kestrune::testing::qt_application();
        folders_.push_back(folder());
        ids_.push_back(testing::journal_receipt(folder(), "山河文具行", 5, 300, 1));
        ids_.push_back(testing::journal_receipt(folder(), "海角書局", 6, 1200, 1));
        ids_.push_back(testing::journal_receipt(folder(), "山河文具行", 7, 45, 1, "failed"));
    }

    fs::path folder() const { return temp_ / "收據"; }

    void open(ReceiptBookWindow::Reissue reissue = {}) {
        if (!reissue) {
            reissue = [](const channels::ReceiptRequest&, const std::string&) -> IssuedReceipt {
                throw ReceiptFailure("not in this test");
            };
        }
        book_ = std::make_unique<ReceiptBookWindow>(folders_, desktop_, printer_, reissue,
                                                    temp_ / "config/receipt-window.ini",
                                                    [](const std::string&) {});
        book_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(book_.get()));
    }

    template <class T = QWidget>
    T* find(const char* name) {
        T* widget = book_->findChild<T*>(name);
        if (widget == nullptr) {
            throw std::runtime_error(std::string("no widget ") + name);
        }
        return widget;
    }

    QTableView* table() { return find<QTableView>("table"); }
    int rows() { return table()->model()->rowCount(); }
    QString cell(int row, int column) {
        return table()->model()->index(row, column).data().toString();
    }
    void select_row_of(const QString& buyer, const QString& outcome) {
        for (int row = 0; row < rows(); ++row) {
            if (cell(row, ReceiptBookModel::kBuyer) == buyer &&
                cell(row, ReceiptBookModel::kOutcome) == outcome) {
                table()->selectRow(row);
                return;
            }
        }
        throw std::runtime_error("no row of " + buyer.toStdString());
    }
    QString status() { return book_->statusBar()->currentMessage(); }

    ScratchFolder temp_;
    std::vector<fs::path> folders_;  // the book's folders; folder() first
    std::vector<std::string> ids_;
    RecordingDesktop desktop_;
    ReceiptPrinter printer_{{false, PrivateCups::kPrinter}, [](const std::string&) {}};
    std::unique_ptr<ReceiptBookWindow> book_;
};

TEST_F(ReceiptBookWindowTest, TypingNarrowsTheRowsAndTheSummaryFollows) {
    open();
    EXPECT_EQ(book_->windowTitle(), "收據簿");
    ASSERT_EQ(rows(), 3);
    EXPECT_EQ(cell(0, ReceiptBookModel::kDate), "2026-01-07");
    QTRY_COMPARE(find<QLabel>("summary")->text(), QString("顯示 3 筆，收據 2 張，合計 1,500 元"));

    testing::type_into(find<QLineEdit>("search"), "海角");
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ(cell(0, ReceiptBookModel::kBuyer), "海角書局");
    QTRY_COMPARE(find<QLabel>("summary")->text(), QString("顯示 1 筆，收據 1 張，合計 1,200 元"));
    find<QLineEdit>("search")->clear();
    EXPECT_EQ(rows(), 3);

    find<QDateEdit>("from")->setDate(QDate(2026, 1, 6));
    find<QDateEdit>("to")->setDate(QDate(2026, 1, 6));
    EXPECT_EQ(rows(), 3);  // the range counts only once it is switched on
    QTest::mouseClick(find<QCheckBox>("date_filter"), Qt::LeftButton);
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ(cell(0, ReceiptBookModel::kBuyer), "海角書局");
}

TEST_F(ReceiptBookWindowTest, ExportWritesTheRowsShown) {
    open();
    desktop_.csv_file = temp_ / "山河.csv";
    testing::type_into(find<QLineEdit>("search"), "山河");
    QTest::mouseClick(find<QPushButton>("export"), Qt::LeftButton);
    const std::string csv = kestrune::testing::read_file(temp_ / "山河.csv");
    EXPECT_TRUE(csv.starts_with("\xEF\xBB\xBF日期,"));
    EXPECT_THAT(csv, HasSubstr("2026-01-07,,山河文具行,24536806,45,開立失敗,\r\n"));
    EXPECT_THAT(csv, HasSubstr("2026-01-05,20260105-001,山河文具行,24536806,300,已開立,"));
    EXPECT_THAT(csv, ::testing::Not(HasSubstr("海角書局")));
    EXPECT_THAT(csv, HasSubstr("合計,,,,300,已開立 1 張,\r\n"));
    EXPECT_THAT(status().toStdString(), HasSubstr("已匯出 2 筆"));
    ASSERT_EQ(desktop_.suggestions.size(), 1u);
    EXPECT_EQ(desktop_.suggestions[0].extension(), ".csv");

    desktop_.csv_file.reset();  // cancelled: nothing written
    fs::remove(temp_ / "山河.csv");
    QTest::mouseClick(find<QPushButton>("export"), Qt::LeftButton);
    EXPECT_FALSE(fs::exists(temp_ / "山河.csv"));
}

TEST_F(ReceiptBookWindowTest, OpensThePdfAndTheFolderThroughTheDesktop) {
    open();
    EXPECT_FALSE(find<QPushButton>("open_pdf")->isEnabled());  // nothing selected
    select_row_of("海角書局", "已開立");
    ASSERT_TRUE(find<QPushButton>("open_pdf")->isEnabled());
    EXPECT_FALSE(find<QPushButton>("reissue")->isEnabled());  // issued: nothing to issue again
    QTest::mouseClick(find<QPushButton>("open_pdf"), Qt::LeftButton);
    ASSERT_EQ(desktop_.files.size(), 1u);
    EXPECT_EQ(desktop_.files[0], folder() / "20260106-001-海角書局.pdf");

    QTest::mouseClick(find<QPushButton>("open_folder"), Qt::LeftButton);
    ASSERT_EQ(desktop_.folders.size(), 1u);
    EXPECT_EQ(desktop_.folders[0], folder());

    select_row_of("山河文具行", "開立失敗");
    EXPECT_FALSE(find<QPushButton>("open_pdf")->isEnabled());
    EXPECT_FALSE(find<QPushButton>("reprint")->isEnabled());
    EXPECT_TRUE(find<QPushButton>("reissue")->isEnabled());
}

TEST_F(ReceiptBookWindowTest, ReprintReachesThePrinterAndTheTableSaysSo) {
    const PrivateCups& cups = testing::private_cups();
    cups.clear_printed();
    open();
    select_row_of("山河文具行", "已開立");
    QTest::mouseClick(find<QPushButton>("reprint"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!book_->busy(), 30000);
    QTRY_COMPARE(cell(2, ReceiptBookModel::kOutcome), QString("已列印"));
    EXPECT_THAT(status().toStdString(), HasSubstr("已送印 20260105-001"));
    EXPECT_THAT(cups.wait_for_print(PrivateCups::kPrinter), HasSubstr("山河文具行"));

    // A stopped printer: the receipt stands, the table tells the print failed and why.
    printer_.set_settings({false, "stopped"});
    QTest::mouseClick(find<QPushButton>("reprint"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!book_->busy(), 30000);
    QTRY_COMPARE(cell(2, ReceiptBookModel::kOutcome), QString("列印失敗"));
    EXPECT_THAT(status().toStdString(), HasSubstr("is stopped"));
    EXPECT_THAT(table()->model()->index(2, 0).data(Qt::ToolTipRole).toString().toStdString(),
                HasSubstr("Paused by the test"));
    EXPECT_TRUE(fs::exists(folder() / "20260105-001-山河文具行.pdf"));
    EXPECT_EQ(cell(2, ReceiptBookModel::kNumber), "20260105-001");
}

TEST_F(ReceiptBookWindowTest, ReissueAsksFirstAndHandsOverTheJournalledRequest) {
    std::vector<std::pair<channels::ReceiptRequest, std::string>> reissued;
    open([&](const channels::ReceiptRequest& request, const std::string& original) {
        reissued.emplace_back(request, original);
        // What the issuer journals for it.
        const Journal journal(folder());
        journal.append({{"id", "again"},
                        {"event", "received"},
                        {"request", request_to_json(request)},
                        {"reissue_of", original}});
        const fs::path pdf = folder() / "20260107-001-山河文具行.pdf";
        journal.append({{"id", "again"}, {"event", "issued"}, {"pdf", pdf.string()}});
        return IssuedReceipt{"again", {}, pdf};
    });
    select_row_of("山河文具行", "開立失敗");

    desktop_.answer = false;  // 否: nothing happens
    QTest::mouseClick(find<QPushButton>("reissue"), Qt::LeftButton);
    ASSERT_EQ(desktop_.questions.size(), 1u);
    EXPECT_THAT(desktop_.questions[0].toStdString(), HasSubstr("山河文具行"));
    EXPECT_THAT(desktop_.questions[0].toStdString(), HasSubstr("45 元"));
    EXPECT_FALSE(book_->busy());
    EXPECT_TRUE(reissued.empty());

    desktop_.answer = true;
    QTest::mouseClick(find<QPushButton>("reissue"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!book_->busy(), 30000);
    QTRY_COMPARE(rows(), 4);
    ASSERT_EQ(reissued.size(), 1u);
    EXPECT_EQ(reissued[0].second, ids_[2]);
    EXPECT_EQ(std::get<std::string>(reissued[0].first.at("買受人")), "山河文具行");
    // The new receipt is selected; the failed request says it was issued again.
    const QModelIndexList selected = table()->selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(cell(selected[0].row(), ReceiptBookModel::kNumber), "20260107-001");
    select_row_of("山河文具行", "開立失敗");
    desktop_.answer = false;
    QTest::mouseClick(find<QPushButton>("reissue"), Qt::LeftButton);
    ASSERT_EQ(desktop_.questions.size(), 3u);
    EXPECT_THAT(desktop_.questions[2].toStdString(), HasSubstr("已經重新開立過"));
}

// The output folder was changed: the book shows the old folder's receipts too, follows its journal,
// and issues its failed request again from its own journal; 開啟資料夾 opens the current folder.
TEST_F(ReceiptBookWindowTest, ShowsEveryFolderOfTheBookAndUsesEachEntrysOwnFolder) {
    const fs::path old_folder = temp_ / "舊收據";
    testing::journal_receipt(old_folder, "老客戶", 3, 700, 1);
    const std::string failed = testing::journal_receipt(old_folder, "舊的失敗", 4, 80, 2, "failed");
    folders_.push_back(old_folder);
    std::vector<std::string> originals;
    open(
        [&](const channels::ReceiptRequest& request, const std::string& original) -> IssuedReceipt {
            originals.push_back(original);
            EXPECT_EQ(std::get<std::string>(request.at("買受人")), "舊的失敗");
            throw ReceiptFailure("not issued in this test");
        });
    EXPECT_EQ(rows(), 5);
    EXPECT_EQ(cell(4, ReceiptBookModel::kBuyer), "老客戶");

    QTest::mouseClick(find<QPushButton>("open_folder"), Qt::LeftButton);
    EXPECT_EQ(desktop_.folders, std::vector<fs::path>{folder()});

    select_row_of("舊的失敗", "開立失敗");
    desktop_.answer = true;
    QTest::mouseClick(find<QPushButton>("reissue"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!book_->busy(), 30000);
    EXPECT_EQ(originals, std::vector<std::string>{failed});

    testing::journal_receipt(old_folder, "晚到的舊帳", 9, 10, 3);
    QTRY_COMPARE_WITH_TIMEOUT(rows(), 6, 10000);
    EXPECT_EQ(cell(0, ReceiptBookModel::kBuyer), "晚到的舊帳");
}

TEST_F(ReceiptBookWindowTest, FollowsTheJournalAsOthersAppendToIt) {
    open();
    select_row_of("海角書局", "已開立");
    testing::journal_receipt(folder(), "新來的客人", 8, 10, 1);
    {
        std::ofstream torn(Journal(folder()).file(), std::ios::app);
        torn << "{\"id\":\"x\",\"ev\n";
    }
    QTRY_COMPARE_WITH_TIMEOUT(rows(), 4, 10000);
    EXPECT_EQ(cell(0, ReceiptBookModel::kBuyer), "新來的客人");
    // The selection stays on the receipt it was on.
    const QModelIndexList selected = table()->selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(cell(selected[0].row(), ReceiptBookModel::kBuyer), "海角書局");
    EXPECT_THAT(status().toStdString(), HasSubstr("損壞"));
}

TEST_F(ReceiptBookWindowTest, PrintSettingsAreSavedAndUsedForTheNextPrint) {
    testing::private_cups();
    open();
    QTimer::singleShot(0, [] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<QDialog*>(widget);
                dialog != nullptr && dialog->objectName() == "print_settings_dialog") {
                dialog->findChild<QCheckBox*>("after_issue")->setChecked(true);
                auto* printers = dialog->findChild<QComboBox*>("printer");
                printers->setCurrentIndex(printers->findData("stopped"));
                dialog->accept();
            }
        }
    });
    QTest::mouseClick(find<QPushButton>("print_settings"), Qt::LeftButton);
    EXPECT_EQ(printer_.settings(), (PrintSettings{true, "stopped"}));
    QSettings saved(QString::fromStdString((temp_ / "config/receipt-window.ini").string()),
                    QSettings::IniFormat);
    EXPECT_EQ(saved.value("print/after_issue").toString(), "true");
    EXPECT_EQ(saved.value("print/printer").toString(), "stopped");
}

}  // namespace
}  // namespace kestrune::receipt
