// 收據簿 driven with QTest under the offscreen platform: typing narrows the table, the date range
// narrows it, export writes the rows shown (CSV and Excel; nothing for a range that runs
// backwards), the desktop is asked to open the PDF and the folder, 重印 reaches a real print server
// (print/tests/private_cups.h), 重新開立 asks first and hands the journalled request over,
// 作廢並重開 and 重新開立 of a voided receipt open the editor on its content and issue what was
// corrected, and the book follows the journal as others append to it.
#include "host/book/receipt_book_window.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAccessible>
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
#include <chrono>
#include <fstream>
#include <set>

#include "Panekit/tests/screen_check.h"
#include "common/testing/qt_application.h"
#include "common/testing/test_support.h"
#include "host/book/receipt_book_model.h"
#include "host/book/reissue_editor.h"
#include "host/print/tests/book_journal.h"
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
    std::optional<fs::path> choose_export_file(QWidget*, const fs::path& suggested) override {
        suggestions.push_back(suggested);
        return export_file;
    }
    bool confirm(QWidget*, const QString&, const QString& question) override {
        questions.push_back(question);
        return answer;
    }
    std::optional<QString> ask_text(QWidget*, const QString& title, const QString&) override {
        questions.push_back(title);
        return text;
    }

    std::vector<fs::path> files, folders, suggestions;
    std::optional<fs::path> export_file;
    std::vector<QString> questions;
    bool answer = false;
    std::optional<QString> text;  // the answer to ask_text; nullopt: cancelled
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

    // A reissue that journals what the issuer would, as receipt `number` of its date; each call
    // is recorded in `reissued`.
    ReceiptBookWindow::Reissue journalling_reissue(
        std::vector<std::pair<channels::ReceiptRequest, std::string>>& reissued,
        const std::string& pdf_name) {
        return [this, &reissued, pdf_name](const channels::ReceiptRequest& request,
                                           const std::string& original) {
            reissued.emplace_back(request, original);
            const std::string id = "again-" + std::to_string(reissued.size());
            const Journal journal(folder());
            journal.append({{"id", id},
                            {"event", "received"},
                            {"request", request_to_json(request)},
                            {"reissue_of", original}});
            const fs::path pdf = folder() / pdf_name;
            journal.append({{"id", id}, {"event", "issued"}, {"pdf", pdf.string()}});
            IssuedReceipt issued;
            issued.id = id;
            issued.pdf = pdf;
            return issued;
        };
    }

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
    // Selects the row of `buyer` whose 狀態 starts with `outcome`.
    void select_row_of(const QString& buyer, const QString& outcome) {
        for (int row = 0; row < rows(); ++row) {
            if (cell(row, ReceiptBookModel::kBuyer) == buyer &&
                cell(row, ReceiptBookModel::kOutcome).startsWith(outcome)) {
                table()->selectRow(row);
                return;
            }
        }
        throw std::runtime_error("no row of " + buyer.toStdString());
    }
    QString status() { return book_->statusBar()->currentMessage(); }

    // What a screen reader says for `widget`.
    static QString spoken(QWidget* widget) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        return accessible ? accessible->text(QAccessible::Name) : QString();
    }
    // 作廢並重開 of the issued receipt of `buyer`, giving `reason`: the editor it opens, or null.
    ReissueEditor* void_and_reissue(const QString& buyer, const QString& reason) {
        select_row_of(buyer, "已開立");
        desktop_.text = reason;
        QTest::mouseClick(find<QPushButton>("void_reissue"), Qt::LeftButton);
        return shown_editor();
    }
    // The reissue editor the book shows, waiting up to `wait` for it; null when none shows.
    ReissueEditor* shown_editor(std::chrono::milliseconds wait = std::chrono::seconds(10)) {
        const auto until = std::chrono::steady_clock::now() + wait;
        do {
            for (ReissueEditor* editor : book_->findChildren<ReissueEditor*>()) {
                if (editor->isVisible()) {
                    return editor;
                }
            }
            QTest::qWait(20);
        } while (std::chrono::steady_clock::now() < until);
        return nullptr;
    }
    static QLineEdit* in(ReissueEditor* editor, const char* name) {
        QLineEdit* field = editor->findChild<QLineEdit*>(QString::fromUtf8(name));
        if (field == nullptr) {
            throw std::runtime_error(std::string("no field ") + name);
        }
        return field;
    }
    static QString label_in(ReissueEditor* editor, const char* name) {
        QLabel* label = editor->findChild<QLabel*>(QString::fromUtf8(name));
        if (label == nullptr) {
            throw std::runtime_error(std::string("no label ") + name);
        }
        return label->text();
    }
    // Replaces what `field` holds with `text`, typed key by key.
    static void retype(QLineEdit* field, const QString& text) {
        field->setFocus(Qt::OtherFocusReason);
        field->clear();
        testing::type_into(field, text);
    }

    ScratchFolder temp_;
    std::vector<fs::path> folders_;  // the book's folders; folder() first
    std::vector<std::string> ids_;
    RecordingDesktop desktop_;
    ReceiptPrinter printer_{{false, PrivateCups::kPrinter}, [](const std::string&) {}};
    std::unique_ptr<ReceiptBookWindow> book_;
};

// What a screen reader hears: every field, button and the table have a name of their own.
TEST_F(ReceiptBookWindowTest, EveryControlHasANameOfItsOwn) {
    open();
    std::set<QString> names;
    std::vector<QWidget*> controls = {table()};
    for (auto* field : book_->findChildren<QLineEdit*>()) {
        if (field->parent()->inherits("QAbstractSpinBox")) {
            continue;  // a date field's own text part: the date field is named
        }
        controls.push_back(field);
    }
    for (auto* button : book_->findChildren<QAbstractButton*>()) {
        controls.push_back(button);
    }
    for (auto* date : book_->findChildren<QDateEdit*>()) {
        controls.push_back(date);
    }
    for (QWidget* control : controls) {
        if (!control->isVisibleTo(book_.get())) {
            continue;
        }
        const QString name = spoken(control);
        SCOPED_TRACE(control->objectName().toStdString() + " " + name.toStdString());
        EXPECT_FALSE(name.trimmed().isEmpty());
        EXPECT_TRUE(names.insert(name).second) << "two controls with this name";
    }
    const std::pair<const char*, const char*> expected[] = {
        {"search", "搜尋"}, {"from", "起始日期"}, {"to", "結束日期"}, {"table", "收據"}};
    for (const auto& [object, name] : expected) {
        EXPECT_EQ(spoken(find(object)).toStdString(), name) << object;
    }
}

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
    desktop_.export_file = temp_ / "山河.csv";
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

    desktop_.export_file.reset();  // cancelled: nothing written
    fs::remove(temp_ / "山河.csv");
    QTest::mouseClick(find<QPushButton>("export"), Qt::LeftButton);
    EXPECT_FALSE(fs::exists(temp_ / "山河.csv"));
}

TEST_F(ReceiptBookWindowTest, ExcelExportWritesTheRowsShownAndRefusesABackwardRange) {
    open();
    QTest::mouseClick(find<QCheckBox>("date_filter"), Qt::LeftButton);
    find<QDateEdit>("from")->setDate(QDate(2026, 1, 5));
    find<QDateEdit>("to")->setDate(QDate(2026, 1, 6));
    ASSERT_EQ(rows(), 2);
    desktop_.export_file = temp_ / "一月.xlsx";
    QTest::mouseClick(find<QPushButton>("export_xlsx"), Qt::LeftButton);
    ASSERT_EQ(desktop_.suggestions.size(), 1u);
    EXPECT_EQ(desktop_.suggestions[0].filename(), "收據簿 2026-01-05 至 2026-01-06.xlsx");
    EXPECT_THAT(status().toStdString(), HasSubstr("已匯出 2 筆"));
    const nlohmann::json cells = testing::xlsx_sheet(temp_ / "一月.xlsx")["cells"];
    EXPECT_EQ(cells["C2"]["value"], "海角書局");
    EXPECT_EQ(cells["A2"]["type"], "d");
    EXPECT_EQ(cells["D3"]["value"], "24536806");
    EXPECT_EQ(cells["E4"]["cached"], 1500);

    // A range that ends before it starts: nothing asked, nothing written, the reason told.
    find<QDateEdit>("from")->setDate(QDate(2026, 1, 7));
    find<QDateEdit>("to")->setDate(QDate(2026, 1, 5));
    fs::remove(temp_ / "一月.xlsx");
    for (const char* button : {"export_xlsx", "export"}) {
        QTest::mouseClick(find<QPushButton>(button), Qt::LeftButton);
        EXPECT_THAT(status().toStdString(), HasSubstr("起始日期晚於結束日期")) << button;
    }
    EXPECT_EQ(desktop_.suggestions.size(), 1u);
    EXPECT_FALSE(fs::exists(temp_ / "一月.xlsx"));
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

TEST_F(ReceiptBookWindowTest, ReissueAsksFirstAndHandsOverTheJournalledRequestOnce) {
    std::vector<std::pair<channels::ReceiptRequest, std::string>> reissued;
    open(journalling_reissue(reissued, "20260107-001-山河文具行.pdf"));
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
    // The failed request shows the number it became and is not issued a second time, also in a
    // book opened afresh.
    for (int opening = 0; opening < 2; ++opening) {
        SCOPED_TRACE(opening == 0 ? "after the reissue" : "in a book opened again");
        if (opening == 1) {
            open(journalling_reissue(reissued, "20260107-002-山河文具行.pdf"));
        }
        select_row_of("山河文具行", "開立失敗");
        const QModelIndexList failed = table()->selectionModel()->selectedRows();
        ASSERT_EQ(failed.size(), 1);
        EXPECT_EQ(cell(failed[0].row(), ReceiptBookModel::kOutcome),
                  "開立失敗（已重開為 20260107-001）");
        EXPECT_FALSE(find<QPushButton>("reissue")->isEnabled());
        QTest::mouseClick(find<QPushButton>("reissue"), Qt::LeftButton);
        EXPECT_FALSE(book_->busy());
    }
    EXPECT_EQ(reissued.size(), 1u);
    EXPECT_EQ(desktop_.questions.size(), 2u);
}

// Another program issues the failed request again while this book still offers it: the book
// looks at the journal as it stands before issuing, and issues nothing.
TEST_F(ReceiptBookWindowTest, ReissueRefusesWhatAnotherProgramIssuedAgainMeanwhile) {
    std::vector<std::pair<channels::ReceiptRequest, std::string>> reissued;
    open(journalling_reissue(reissued, "20260107-002-山河文具行.pdf"));
    select_row_of("山河文具行", "開立失敗");
    ASSERT_TRUE(find<QPushButton>("reissue")->isEnabled());
    std::vector<std::pair<channels::ReceiptRequest, std::string>> elsewhere;
    journalling_reissue(elsewhere, "20260107-001-山河文具行.pdf")(
        *journalled_request(folder(), ids_[2], [](const std::string&) {}), ids_[2]);
    desktop_.answer = true;
    QTest::mouseClick(find<QPushButton>("reissue"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!book_->busy(), 30000);
    EXPECT_TRUE(reissued.empty());
    EXPECT_THAT(status().toStdString(), HasSubstr("已重新開立為 20260107-001"));
}

// Another program issues it again after the book's look but before this issuer holds the folder:
// the issuer's second look (refuse_unless_reissuable, as the program's reissue runs it) refuses,
// and the book tells the number it became instead of a failure.
TEST_F(ReceiptBookWindowTest, ARefusalFromTheIssuersSecondLookIsToldWithTheNumber) {
    std::vector<std::pair<channels::ReceiptRequest, std::string>> elsewhere;
    bool issued = false;
    open(
        [&](const channels::ReceiptRequest& request, const std::string& original) -> IssuedReceipt {
            journalling_reissue(elsewhere, "20260107-001-山河文具行.pdf")(request, original);
            refuse_unless_reissuable(folders_, original, [](const std::string&) {});
            issued = true;
            return {};
        });
    select_row_of("山河文具行", "開立失敗");
    desktop_.answer = true;
    QTest::mouseClick(find<QPushButton>("reissue"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!book_->busy(), 30000);
    EXPECT_FALSE(issued);
    ASSERT_EQ(elsewhere.size(), 1u);
    EXPECT_THAT(status().toStdString(), HasSubstr("這筆已重新開立為 20260107-001，不會開立第二次"));
}

TEST_F(ReceiptBookWindowTest, VoidAsksWhyMarksTheReceiptLeavesItOutOfTheTotalAndReprintsTheMark) {
    const PrivateCups& cups = testing::private_cups();
    cups.clear_printed();
    open();
    select_row_of("山河文具行", "已開立");
    ASSERT_TRUE(find<QPushButton>("void")->isEnabled());
    EXPECT_FALSE(find<QPushButton>("reissue")->isEnabled());  // it stands: void it first

    desktop_.text.reset();  // cancelled: nothing happens
    QTest::mouseClick(find<QPushButton>("void"), Qt::LeftButton);
    desktop_.text = "  ";  // no reason: refused
    QTest::mouseClick(find<QPushButton>("void"), Qt::LeftButton);
    EXPECT_FALSE(book_->busy());
    EXPECT_THAT(status().toStdString(), HasSubstr("請填寫作廢原因"));
    EXPECT_EQ(desktop_.questions.size(), 2u);

    desktop_.text = "單價打錯";
    QTest::mouseClick(find<QPushButton>("void"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!book_->busy(), 30000);
    EXPECT_THAT(status().toStdString(), HasSubstr("已作廢 20260105-001"));
    const fs::path original = folder() / "20260105-001-山河文具行.pdf";
    const fs::path marked = folder() / "20260105-001-山河文具行-作廢.pdf";
    ASSERT_TRUE(fs::exists(marked));
    EXPECT_TRUE(fs::exists(original));  // kept as it was
    const std::string marked_text = kestrune::testing::pdf_text(marked);
    EXPECT_THAT(marked_text, HasSubstr("作廢"));
    EXPECT_THAT(marked_text, HasSubstr("山河文具行"));
    EXPECT_THAT(kestrune::testing::pdf_text(original), ::testing::Not(HasSubstr("作廢")));

    // The row says so; the total leaves it out but counts it apart.
    select_row_of("山河文具行", "作廢");
    const QModelIndexList voided = table()->selectionModel()->selectedRows();
    ASSERT_EQ(voided.size(), 1);
    EXPECT_EQ(cell(voided[0].row(), ReceiptBookModel::kOutcome), "作廢：單價打錯");
    EXPECT_EQ(cell(voided[0].row(), ReceiptBookModel::kNumber), "20260105-001");
    QTRY_COMPARE(find<QLabel>("summary")->text(),
                 QString("顯示 3 筆，收據 1 張，合計 1,200 元（作廢 1 張不計）"));
    // Not voided twice; issued again only on purpose.
    EXPECT_FALSE(find<QPushButton>("void")->isEnabled());
    EXPECT_FALSE(find<QPushButton>("void_reissue")->isEnabled());
    EXPECT_TRUE(find<QPushButton>("reissue")->isEnabled());

    // 開啟 PDF and 重印 reach the marked copy, never the unmarked one.
    QTest::mouseClick(find<QPushButton>("open_pdf"), Qt::LeftButton);
    ASSERT_EQ(desktop_.files.size(), 1u);
    EXPECT_EQ(desktop_.files[0], marked);
    QTest::mouseClick(find<QPushButton>("reprint"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!book_->busy(), 30000);
    const std::string printed = cups.wait_for_print(PrivateCups::kPrinter);
    EXPECT_THAT(printed, HasSubstr("作廢"));
    EXPECT_THAT(printed, HasSubstr("山河文具行"));
    EXPECT_EQ(cell(voided[0].row(), ReceiptBookModel::kOutcome), "作廢：單價打錯");
}

// 作廢並重開: the editor opens on the receipt's content with nothing voided yet; the operator
// corrects the buyer and a price and adds a line, the amounts follow as typed, and 開立 voids the
// receipt and issues the corrected content under a new number, linked to the voided one.
TEST_F(ReceiptBookWindowTest, VoidAndReissueIssuesTheCorrectedContentUnderANewNumber) {
    std::vector<std::pair<channels::ReceiptRequest, std::string>> reissued;
    open(journalling_reissue(reissued, "20260106-002-海角商行.pdf"));
    ReissueEditor* editor = void_and_reissue("海角書局", "買受人寫錯");
    ASSERT_NE(editor, nullptr);
    EXPECT_FALSE(book_->busy());
    EXPECT_FALSE(fs::exists(folder() / "20260106-001-海角書局-作廢.pdf"));  // not before 開立

    const std::pair<const char*, const char*> shown[] = {
        {"buyer", "海角書局"}, {"buyer_number", "24536806"},
        {"品名1", "文具"},     {"數量1", "1"},
        {"單價1", "1200"},     {"品名2", ""},
        {"數量7", ""}};
    for (const auto& [name, text] : shown) {
        EXPECT_EQ(in(editor, name)->text().toStdString(), text) << name;
    }
    EXPECT_EQ(editor->findChild<QDateEdit*>("date")->date(), QDate(2026, 1, 6));
    EXPECT_TRUE(editor->findChild<QCheckBox*>("show_date")->isChecked());
    EXPECT_EQ(label_in(editor, "金額1"), "1,200 元");
    EXPECT_EQ(label_in(editor, "total"), "總額 1,200 元");

    retype(in(editor, "buyer"), "海角商行");
    retype(in(editor, "單價1"), "1100");
    EXPECT_EQ(label_in(editor, "金額1"), "1,100 元");
    retype(in(editor, "品名2"), "提袋");
    retype(in(editor, "數量2"), "2");
    retype(in(editor, "單價2"), "5");
    EXPECT_EQ(label_in(editor, "金額2"), "10 元");
    EXPECT_EQ(label_in(editor, "total"), "總額 1,110 元");

    QTest::mouseClick(editor->findChild<QPushButton*>("issue"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!book_->busy(), 30000);
    QTRY_COMPARE(rows(), 4);
    ASSERT_EQ(reissued.size(), 1u);
    EXPECT_EQ(reissued[0].second, ids_[1]);
    EXPECT_THAT(status().toStdString(), HasSubstr("已作廢 20260106-001"));
    EXPECT_THAT(status().toStdString(), HasSubstr("已重新開立"));
    EXPECT_TRUE(fs::exists(folder() / "20260106-001-海角書局-作廢.pdf"));
    // The journal holds the corrected content under the new request.
    const std::optional<channels::ReceiptRequest> journalled =
        journalled_request(folder(), "again-1", [](const std::string&) {});
    ASSERT_TRUE(journalled.has_value());
    EXPECT_EQ(*journalled, reissued[0].first);
    EXPECT_EQ(journalled->get<std::string>("買受人"), "海角商行");
    EXPECT_EQ(journalled->get<std::vector<std::string>>("品名"),
              (std::vector<std::string>{"文具", "提袋"}));
    EXPECT_EQ(journalled->get<std::vector<channels::WholeNumber>>("單件價格"),
              testing::numbers({"1100", "5"}));

    select_row_of("海角書局", "作廢");
    const QModelIndexList voided = table()->selectionModel()->selectedRows();
    ASSERT_EQ(voided.size(), 1);
    EXPECT_EQ(cell(voided[0].row(), ReceiptBookModel::kOutcome),
              "作廢：買受人寫錯（已重開為 20260106-002）");
    // Issued again once: neither 重新開立 nor 作廢 is offered for it any more.
    EXPECT_FALSE(find<QPushButton>("reissue")->isEnabled());
    EXPECT_FALSE(find<QPushButton>("void")->isEnabled());
    QTest::mouseClick(find<QPushButton>("reissue"), Qt::LeftButton);
    EXPECT_EQ(shown_editor(std::chrono::milliseconds(200)), nullptr);
    select_row_of("海角商行", "已開立");
    EXPECT_EQ(cell(table()->selectionModel()->selectedRows()[0].row(), ReceiptBookModel::kNumber),
              "20260106-002");
    // The new receipt counts; the voided one does not.
    QTRY_COMPARE(find<QLabel>("summary")->text(),
                 QString("顯示 4 筆，收據 2 張，合計 1,410 元（作廢 1 張不計）"));
}

// 取消 in the editor: nothing happened. The receipt stands, unvoided, the journal and the folder
// are as they were, and nothing was issued.
TEST_F(ReceiptBookWindowTest, CancelInTheEditorLeavesTheReceiptAsItWas) {
    std::vector<std::pair<channels::ReceiptRequest, std::string>> reissued;
    open(journalling_reissue(reissued, "20260106-002-海角書局.pdf"));
    const std::string journal = kestrune::testing::read_file(Journal(folder()).file());
    const std::vector<std::string> files = kestrune::testing::folder_listing(folder());
    ReissueEditor* editor = void_and_reissue("海角書局", "買受人寫錯");
    ASSERT_NE(editor, nullptr);
    retype(in(editor, "buyer"), "別人");
    QTest::mouseClick(editor->findChild<QPushButton*>("cancel"), Qt::LeftButton);
    EXPECT_EQ(shown_editor(std::chrono::milliseconds(200)), nullptr);
    EXPECT_FALSE(book_->busy());
    EXPECT_TRUE(reissued.empty());
    EXPECT_EQ(kestrune::testing::read_file(Journal(folder()).file()), journal);
    EXPECT_EQ(kestrune::testing::folder_listing(folder()), files);
    select_row_of("海角書局", "已開立");
    EXPECT_TRUE(find<QPushButton>("void")->isEnabled());
    EXPECT_TRUE(find<QPushButton>("void_reissue")->isEnabled());
}

// 開立 voids first, then issues: when the issue fails, the receipt stays voided (its marked copy
// made) and is offered for 重新開立, and the status says both.
TEST_F(ReceiptBookWindowTest, AnIssueThatFailsAfterTheVoidLeavesTheReceiptVoidedAndReissuable) {
    open();  // every issue fails
    ReissueEditor* editor = void_and_reissue("海角書局", "買受人寫錯");
    ASSERT_NE(editor, nullptr);
    QTest::mouseClick(editor->findChild<QPushButton*>("issue"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!book_->busy(), 30000);
    EXPECT_THAT(status().toStdString(), HasSubstr("已作廢 20260106-001；重新開立失敗"));
    EXPECT_TRUE(fs::exists(folder() / "20260106-001-海角書局-作廢.pdf"));
    select_row_of("海角書局", "作廢");
    EXPECT_TRUE(find<QPushButton>("reissue")->isEnabled());
    EXPECT_FALSE(find<QPushButton>("void_reissue")->isEnabled());
}

// Content that cannot be issued keeps the editor open with the reason beside the field at fault,
// and nothing is voided or issued; once put right, 開立 goes through.
TEST_F(ReceiptBookWindowTest, InvalidContentKeepsTheEditorOpenWithTheReasonAndIssuesNothing) {
    std::vector<std::pair<channels::ReceiptRequest, std::string>> reissued;
    open(journalling_reissue(reissued, "20260106-002-海角書局.pdf"));
    const std::string journal = kestrune::testing::read_file(Journal(folder()).file());
    ReissueEditor* editor = void_and_reissue("海角書局", "數量打錯");
    ASSERT_NE(editor, nullptr);

    struct Fault {
        const char* field;
        const char* typed;
        const char* problem_label;
        const char* reason;
    };
    const Fault faults[] = {
        {"buyer_number", "24536807", "buyer_number_problem", "統一編號的檢查碼不符"},
        {"數量1", "一", "items_problem", "第 1 列的數量不是整數"},
        {"單價3", "", "items_problem", "第 3 列沒有單價"},  // 品名3 and 數量3 typed below
        {"品名1", "", "items_problem", "沒有任何一列會印在收據上"},
    };
    retype(in(editor, "品名3"), "提袋");
    retype(in(editor, "數量3"), "1");
    for (const Fault& fault : faults) {
        SCOPED_TRACE(fault.field);
        if (std::string_view(fault.field) == "品名1") {
            for (const char* cleared : {"品名1", "數量1", "單價1", "品名3", "數量3"}) {
                in(editor, cleared)->clear();
            }
        } else {
            retype(in(editor, fault.field), fault.typed);
        }
        QTest::mouseClick(editor->findChild<QPushButton*>("issue"), Qt::LeftButton);
        EXPECT_TRUE(editor->isVisible());
        EXPECT_THAT(label_in(editor, fault.problem_label).toStdString(), HasSubstr(fault.reason));
        EXPECT_FALSE(book_->busy());
        EXPECT_TRUE(reissued.empty());
        if (std::string_view(fault.field) == "buyer_number") {
            EXPECT_EQ(editor->focusWidget(), in(editor, "buyer_number"));
            retype(in(editor, "buyer_number"), "04595257");
        }
        if (std::string_view(fault.field) == "數量1") {
            EXPECT_EQ(editor->focusWidget(), in(editor, "數量1"));
            EXPECT_EQ(label_in(editor, "total"), "金額輸入錯誤");
            retype(in(editor, "數量1"), "2");
        }
        if (std::string_view(fault.field) == "單價3") {
            EXPECT_EQ(editor->focusWidget(), in(editor, "單價3"));
        }
    }
    EXPECT_EQ(kestrune::testing::read_file(Journal(folder()).file()), journal);
    EXPECT_FALSE(fs::exists(folder() / "20260106-001-海角書局-作廢.pdf"));

    retype(in(editor, "品名1"), "文具");
    retype(in(editor, "數量1"), "2");
    retype(in(editor, "單價1"), "600");
    QTest::mouseClick(editor->findChild<QPushButton*>("issue"), Qt::LeftButton);
    EXPECT_EQ(label_in(editor, "buyer_number_problem"), "");
    EXPECT_EQ(label_in(editor, "items_problem"), "");
    QTRY_VERIFY_WITH_TIMEOUT(!book_->busy(), 30000);
    ASSERT_EQ(reissued.size(), 1u);
    EXPECT_EQ(reissued[0].first.get<std::string>("買受人統一編號"), "04595257");
    EXPECT_EQ(reissued[0].first.get<std::vector<channels::WholeNumber>>("數量"),
              testing::numbers({"2"}));
}

// 重新開立 of a receipt already voided opens the editor on its content, not a plain
// confirmation; the journal is looked at again when 開立 is pressed, so a receipt another program
// issued again meanwhile is not issued a second time.
TEST_F(ReceiptBookWindowTest, ReissueOfAVoidedReceiptOpensTheEditorAndIsRefusedOnceIssuedAgain) {
    std::vector<std::pair<channels::ReceiptRequest, std::string>> reissued;
    open(journalling_reissue(reissued, "20260106-003-海角書局.pdf"));
    select_row_of("海角書局", "已開立");
    desktop_.text = "單價打錯";
    QTest::mouseClick(find<QPushButton>("void"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!book_->busy(), 30000);
    select_row_of("海角書局", "作廢");
    ASSERT_TRUE(find<QPushButton>("reissue")->isEnabled());
    const std::size_t asked = desktop_.questions.size();

    QTest::mouseClick(find<QPushButton>("reissue"), Qt::LeftButton);
    ReissueEditor* editor = shown_editor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(desktop_.questions.size(), asked);  // the editor is the question
    EXPECT_EQ(in(editor, "單價1")->text(), "1200");
    retype(in(editor, "單價1"), "1000");

    // Meanwhile another program issues it again.
    std::vector<std::pair<channels::ReceiptRequest, std::string>> elsewhere;
    journalling_reissue(elsewhere, "20260106-002-海角書局.pdf")(
        *journalled_request(folder(), ids_[1], [](const std::string&) {}), ids_[1]);
    QTest::mouseClick(editor->findChild<QPushButton*>("issue"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!book_->busy(), 30000);
    EXPECT_TRUE(reissued.empty());
    EXPECT_THAT(status().toStdString(), HasSubstr("已重新開立為 20260106-002"));
    select_row_of("海角書局", "作廢");
    EXPECT_FALSE(find<QPushButton>("reissue")->isEnabled());
}

// What a screen reader hears in the editor: every field, option, cell and button named as its
// label reads, no two alike.
TEST_F(ReceiptBookWindowTest, EveryControlOfTheEditorHasTheNameOfItsLabel) {
    open();
    ReissueEditor* editor = void_and_reissue("海角書局", "打錯");
    ASSERT_NE(editor, nullptr);
    std::set<QString> names;
    std::vector<QWidget*> controls;
    for (auto* field : editor->findChildren<QLineEdit*>()) {
        if (!field->parent()->inherits("QAbstractSpinBox")) {
            controls.push_back(field);
        }
    }
    for (auto* button : editor->findChildren<QAbstractButton*>()) {
        controls.push_back(button);
    }
    controls.push_back(editor->findChild<QDateEdit*>("date"));
    for (QWidget* control : controls) {
        const QString name = spoken(control);
        SCOPED_TRACE(control->objectName().toStdString() + " " + name.toStdString());
        EXPECT_FALSE(name.trimmed().isEmpty());
        EXPECT_TRUE(names.insert(name).second) << "two controls with this name";
    }
    const std::pair<const char*, const char*> expected[] = {{"buyer", "買受人"},
                                                            {"buyer_number", "統一編號"},
                                                            {"date", "日期"},
                                                            {"品名1", "第 1 列品名"},
                                                            {"數量3", "第 3 列數量"},
                                                            {"單價7", "第 7 列單價"},
                                                            {"issue", "開立"},
                                                            {"cancel", "取消"},
                                                            {"show_owner_seal", "顯示負責人章"}};
    for (const auto& [object, name] : expected) {
        QWidget* widget = editor->findChild<QWidget*>(QString::fromUtf8(object));
        ASSERT_NE(widget, nullptr) << object;
        EXPECT_EQ(spoken(widget).toStdString(), name) << object;
    }
    QTest::mouseClick(editor->findChild<QPushButton*>("cancel"), Qt::LeftButton);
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

// On a small laptop's screen at each scale factor (a process of its own per factor): the book
// and its 列印設定 dialog whole on the screen, every control in view.
class BookOnSmallScreen : public ReceiptBookWindowTest,
                          public ::testing::WithParamInterface<double> {};

TEST_P(BookOnSmallScreen, TheBookAndItsPrintSettingsFit) {
    if (!panekit::testing::on_small_screen(GetParam())) {
        return;
    }
    testing::private_cups();
    open();
    panekit::testing::expect_fits(*book_);
    std::vector<std::string> dialog_problems{"the print settings did not open"};
    QTimer::singleShot(0, [&dialog_problems] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<QDialog*>(widget);
                dialog != nullptr && dialog->objectName() == "print_settings_dialog") {
                EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog));
                dialog_problems = panekit::testing::fit_problems(*dialog);
                dialog->reject();
            }
        }
    });
    QTest::mouseClick(find<QPushButton>("print_settings"), Qt::LeftButton);
    for (const std::string& problem : dialog_problems) {
        ADD_FAILURE() << problem;
    }
}

INSTANTIATE_TEST_SUITE_P(Scales, BookOnSmallScreen,
                         ::testing::ValuesIn(panekit::testing::kScaleFactors),
                         panekit::testing::scale_name);

}  // namespace
}  // namespace kestrune::receipt
