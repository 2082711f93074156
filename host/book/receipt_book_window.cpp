/*
 * Shows the journalled receipts in a filtered table and carries out what the operator picks for
 * the selected row. The model's entries are replaced whole by reload(), so an action copies what
 * it needs from an entry before it opens a dialog or starts a thread. Printing, voiding and
 * issuing go through run_task, which works on the single thread task_ and hands a TaskResult back
 * to the GUI thread; task_done then joins, reloads and shows the status. A joinable task_ is what
 * busy() means, and a new task may start only when it is not. Journal changes seen by the watcher
 * reach the same reload() through a short timer.
 */
#include "host/book/receipt_book_window.h"

#include <QCheckBox>
#include <QDate>
#include <QDateEdit>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <system_error>

#include "Panekit/screen_fit.h"
#include "host/book/book_csv.h"
#include "host/book/book_xlsx.h"
#include "host/book/receipt_book_model.h"
#include "host/book/receipt_void.h"
#include "host/book/reissue_editor.h"
#include "host/print/print_settings_widget.h"
#include "host/receipt/journal.h"

namespace kestrune::receipt {

namespace {

namespace fs = std::filesystem;
namespace chrono = std::chrono;

// Takes the path's bytes as UTF-8; fs_path below turns a QString back into UTF-8 bytes, so the two
// undo each other where paths are UTF-8.
QString qt_path(const fs::path& path) {
    return QString::fromStdString(path.string());
}

fs::path fs_path(const QString& path) {
    return fs::path(path.toStdString());
}

chrono::year_month_day ymd_of(const QDate& date) {
    return chrono::year{date.year()} / chrono::month{static_cast<unsigned>(date.month())} /
           chrono::day{static_cast<unsigned>(date.day())};
}

// The result points into `book`, so it holds only while that vector lives unchanged; nullptr when
// no entry has the id.
const BookEntry* entry_of(const std::vector<BookEntry>& book, const std::string& id) {
    const auto entry = std::find_if(book.begin(), book.end(),
                                    [&](const BookEntry& candidate) { return candidate.id == id; });
    return entry == book.end() ? nullptr : &*entry;
}

// Why `entry` is not issued again, for the operator. REQUIRES: !can_reissue(entry).
QString reissue_refusal_text(const BookEntry& entry) {
    // The number is looked at first because it says the most: with a number the replacement
    // stands, with just a replacement id it is still being issued, and with neither the receipt
    // itself is still valid.
    if (!entry.replacement_number.empty()) {
        return "這筆已重新開立為 " + QString::fromStdString(entry.replacement_number) +
               "，不會開立第二次";
    }
    return entry.replacement.empty() ? QString("這張收據仍然有效，不重新開立")
                                     : QString("這筆正在重新開立中，不會開立第二次");
}

// The book reads the journal again this long after it last changed: a receipt appends a few
// lines in a row.
constexpr int kReloadDelayMs = 300;

}  // namespace

// QUrl::fromLocalFile keeps characters such as "#" or "%" as part of the path, where a URL parsed
// from the plain text would give them a meaning of their own.
bool RealBookDesktop::open_file(const fs::path& file) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(qt_path(file)));
}

bool RealBookDesktop::open_folder(const fs::path& folder) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(qt_path(folder)));
}

std::optional<fs::path> RealBookDesktop::choose_export_file(QWidget* parent,
                                                            const fs::path& suggested) {
    // The suggested extension alone picks the caption and the file type offered; anything but
    // ".xlsx" is treated as CSV. An empty answer from the dialog means it was cancelled.
    const bool xlsx = suggested.extension() == ".xlsx";
    const QString chosen =
        QFileDialog::getSaveFileName(parent, xlsx ? "匯出 Excel" : "匯出 CSV", qt_path(suggested),
                                     xlsx ? "Excel 活頁簿 (*.xlsx)" : "CSV 檔案 (*.csv)");
    return chosen.isEmpty() ? std::nullopt : std::optional(fs_path(chosen));
}

// No is the default button, so pressing Enter without reading does not confirm.
bool RealBookDesktop::confirm(QWidget* parent, const QString& title, const QString& question) {
    return QMessageBox::question(parent, title, question, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

std::optional<QString> RealBookDesktop::ask_text(QWidget* parent, const QString& title,
                                                 const QString& label) {
    // `ok` tells an empty text that was accepted from a cancelled dialog; void_selected answers
    // the first with a message and the second with silence.
    bool ok = false;
    const QString text = QInputDialog::getText(parent, title, label, QLineEdit::Normal, {}, &ok);
    return ok ? std::optional(text) : std::nullopt;
}

// The order of the three calls matters: the signals need the widgets, and reload() needs both, so
// that the row changes of the first fill already reach the summary timer.
ReceiptBookWindow::ReceiptBookWindow(std::vector<fs::path> folders, BookDesktop& desktop,
                                     ReceiptPrinter& printer, Reissue reissue,
                                     fs::path settings_file, Warn warn, QWidget* parent)
    : QMainWindow(parent),
      folders_(std::move(folders)),
      desktop_(desktop),
      printer_(printer),
      reissue_(std::move(reissue)),
      settings_file_(std::move(settings_file)),
      warn_(std::move(warn)) {
    setObjectName("receipt_book");
    setWindowTitle("收據簿");
    build_widgets();
    connect_signals();
    reload();
}

ReceiptBookWindow::~ReceiptBookWindow() {
    // Destroying a joinable std::thread ends the program, and the work still uses folders_,
    // printer_, reissue_ and warn_, so the join comes before the members go. The result it queued
    // is dropped with the window, and task_done does not run for it.
    if (task_.joinable()) {
        task_.join();  // the receipt or print in hand is finished first
    }
}

void ReceiptBookWindow::build_widgets() {
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);

    auto* filters = new QHBoxLayout;
    search_ = new QLineEdit;
    search_->setObjectName("search");
    search_->setPlaceholderText("搜尋買受人、號碼或統一編號");
    search_->setClearButtonEnabled(true);
    date_filter_ = new QCheckBox("日期");
    date_filter_->setObjectName("date_filter");
    // The range starts as this month so far: opened on 2026-01-20 it reads 2026-01-01 to
    // 2026-01-20. It has no effect until the check box is ticked, which also enables the two
    // fields.
    const QDate today = QDate::currentDate();
    from_ = new QDateEdit(QDate(today.year(), today.month(), 1));
    from_->setObjectName("from");
    to_ = new QDateEdit(today);
    to_->setObjectName("to");
    for (QDateEdit* edit : {from_, to_}) {
        edit->setCalendarPopup(true);
        edit->setDisplayFormat("yyyy-MM-dd");
        edit->setEnabled(false);
    }
    // What a screen reader says for each: the caption beside it, or what the date means.
    auto* search_caption = new QLabel("搜尋");
    search_caption->setBuddy(search_);
    search_->setAccessibleDescription(search_->placeholderText());
    date_filter_->setAccessibleName("只看日期範圍");
    from_->setAccessibleName("起始日期");
    to_->setAccessibleName("結束日期");
    filters->addWidget(search_caption);
    filters->addWidget(search_, 1);
    filters->addSpacing(16);
    filters->addWidget(date_filter_);
    filters->addWidget(from_);
    filters->addWidget(new QLabel("至"));
    filters->addWidget(to_);
    layout->addLayout(filters);

    model_ = new ReceiptBookModel(this);
    filter_ = new ReceiptBookFilter(model_, this);
    table_ = new QTableView;
    table_->setObjectName("table");
    table_->setAccessibleName("收據");
    table_->setModel(filter_);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setAlternatingRowColors(true);
    table_->verticalHeader()->hide();
    // Set before sorting is enabled, because setSortingEnabled(true) sorts at once by the column
    // and direction the indicator shows; this gives newest first.
    table_->horizontalHeader()->setSortIndicator(ReceiptBookModel::kMinguoDate,
                                                 Qt::DescendingOrder);
    table_->setSortingEnabled(true);
    // Fixed widths: measuring the contents would visit every row.
    const int widths[ReceiptBookModel::kColumns] = {90, 100, 120, 240, 100, 110, 80};
    for (int column = 0; column < ReceiptBookModel::kColumns; ++column) {
        table_->setColumnWidth(column, widths[column]);
    }
    // The buyer column takes the width left over, so its 240 above does not last. The header must
    // already have its sections here, which is why the model is set first.
    table_->horizontalHeader()->setSectionResizeMode(ReceiptBookModel::kBuyer,
                                                     QHeaderView::Stretch);
    layout->addWidget(table_, 1);

    auto* buttons = new QHBoxLayout;
    // Creates a button, stores it in the member passed by reference and appends it to the row, so
    // the order of the calls below is the order on screen.
    const auto button = [&](QPushButton*& field, const char* name, const char* text) {
        field = new QPushButton(QString::fromUtf8(text));
        field->setObjectName(name);
        buttons->addWidget(field);
    };
    button(open_pdf_, "open_pdf", "開啟 PDF");
    button(open_folder_, "open_folder", "開啟資料夾");
    button(reprint_, "reprint", "重印");
    button(reissue_button_, "reissue", "重新開立");
    button(void_button_, "void", "作廢");
    button(void_reissue_button_, "void_reissue", "作廢並重開");
    buttons->addStretch(1);
    button(print_settings_, "print_settings", "列印設定");
    button(export_, "export", "匯出 CSV");
    button(export_xlsx_, "export_xlsx", "匯出 Excel");
    layout->addLayout(buttons);

    summary_ = new QLabel;
    summary_->setObjectName("summary");
    // A permanent widget stays visible beside the messages of show_status, which would cover an
    // ordinary one.
    statusBar()->addPermanentWidget(summary_);
    setCentralWidget(central);
    resize(1000, 640);
    panekit::fit_on_screen(*this);  // on a smaller screen: smaller, the table scrolling

    watcher_ = new QFileSystemWatcher(this);
    reload_timer_ = new QTimer(this);
    // Starting a running single-shot timer begins its wait anew, so a burst of changes gives one
    // reload: lines written at 0, 100 and 250 ms are read together at about 550 ms.
    reload_timer_->setSingleShot(true);
    reload_timer_->setInterval(kReloadDelayMs);
    summary_timer_ = new QTimer(this);
    summary_timer_->setSingleShot(true);
    // With an interval of zero it fires once control is back in the event loop. A search that
    // removes rows in five ranges starts it five times and is counted once.
    summary_timer_->setInterval(0);
}

void ReceiptBookWindow::connect_signals() {
    connect(search_, &QLineEdit::textChanged, filter_, &ReceiptBookFilter::set_search_text);
    // The toggle calls apply_dates itself, since enabling or disabling the fields changes no date
    // and so emits no dateChanged.
    connect(date_filter_, &QCheckBox::toggled, this, [this](bool on) {
        from_->setEnabled(on);
        to_->setEnabled(on);
        apply_dates();
    });
    connect(from_, &QDateEdit::dateChanged, this, &ReceiptBookWindow::apply_dates);
    connect(to_, &QDateEdit::dateChanged, this, &ReceiptBookWindow::apply_dates);
    // Filtering removes and inserts rows range by range: count once they are all done.
    for (const auto change :
         {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved}) {
        connect(filter_, change, summary_timer_, qOverload<>(&QTimer::start));
    }
    connect(filter_, &QAbstractItemModel::modelReset, summary_timer_, qOverload<>(&QTimer::start));
    connect(filter_, &QAbstractItemModel::layoutChanged, summary_timer_,
            qOverload<>(&QTimer::start));
    connect(summary_timer_, &QTimer::timeout, this, &ReceiptBookWindow::update_summary);
    // The selection model exists only once the table has its model, and setting another model
    // would replace it and lose this connection.
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ReceiptBookWindow::update_actions);
    connect(table_, &QTableView::doubleClicked, this, &ReceiptBookWindow::open_pdf);
    connect(open_pdf_, &QPushButton::clicked, this, &ReceiptBookWindow::open_pdf);
    connect(open_folder_, &QPushButton::clicked, this, &ReceiptBookWindow::open_folder);
    connect(reprint_, &QPushButton::clicked, this, &ReceiptBookWindow::reprint);
    connect(reissue_button_, &QPushButton::clicked, this, &ReceiptBookWindow::reissue);
    // clicked carries the button's checked state, which a direct connection would pass as
    // `and_reissue`; the lambdas give the intended value instead.
    connect(void_button_, &QPushButton::clicked, this, [this] { void_selected(false); });
    connect(void_reissue_button_, &QPushButton::clicked, this, [this] { void_selected(true); });
    connect(export_, &QPushButton::clicked, this, [this] { export_rows(".csv"); });
    connect(export_xlsx_, &QPushButton::clicked, this, [this] { export_rows(".xlsx"); });
    connect(print_settings_, &QPushButton::clicked, this, &ReceiptBookWindow::edit_print_settings);
    connect(watcher_, &QFileSystemWatcher::fileChanged, reload_timer_, qOverload<>(&QTimer::start));
    connect(watcher_, &QFileSystemWatcher::directoryChanged, reload_timer_,
            qOverload<>(&QTimer::start));
    connect(reload_timer_, &QTimer::timeout, this, &ReceiptBookWindow::reload);
}

// Runs at the start, after a journal change and after each finished task. An id left by task_done
// wins over the present selection, so a newly issued receipt gets selected; it is cleared at once
// so that it serves one reload.
void ReceiptBookWindow::reload() {
    std::string keep = select_after_reload_;
    select_after_reload_.clear();
    if (keep.empty()) {
        // The id is copied before set_entries below, as the entry pointed to belongs to the rows
        // about to be replaced.
        if (const BookEntry* entry = selected()) {
            keep = entry->id;
        }
    }
    std::size_t damaged = 0;
    // Passes each warning on and counts it, so that the status line can give the number while the
    // details go to warn_.
    const Warn count_damage = [&](const std::string& message) {
        ++damaged;
        warn_(message);
    };
    try {
        model_->set_entries(read_receipt_book(folders_, count_damage));
    } catch (const std::exception& failure) {
        // A failed read empties the table, so rows that may be out of date are not left there to
        // act on.
        model_->set_entries({});
        show_status(QString("無法讀取收據簿：") + failure.what());
    }
    if (damaged > 0) {
        show_status(QString("日誌中有 %1 行損壞，已略過（詳見記錄）").arg(damaged));
    }
    // Done on every reload because what can be watched changes: the journal may have appeared
    // since, or the watcher may have dropped it when it was deleted or replaced.
    watch_journals();
    select(keep);
    // Called even though selectionChanged is connected to it, because a selection cleared by a
    // model reset emits no such signal.
    update_actions();
}

void ReceiptBookWindow::watch_journals() {
    for (const fs::path& watched : folders_) {
        const QString journal = qt_path(Journal(watched).file());
        const QString folder = qt_path(watched);
        // For a folder without a journal the folder is watched; the journal's creation then leads
        // to a reload, which comes here again, adds the file and drops the folder, so that other
        // files written there cause no more reloads. If the watcher later loses the file, the
        // second branch returns to the folder until it is back. A folder that does not exist is
        // passed over.
        if (!watcher_->files().contains(journal) && QFileInfo::exists(journal)) {
            watcher_->addPath(journal);
            watcher_->removePath(folder);
        } else if (!watcher_->files().contains(journal) &&
                   !watcher_->directories().contains(folder) && QFileInfo::exists(folder)) {
            watcher_->addPath(folder);
        }
    }
}

// With the box unticked the filter gets a default-constructed range, whatever the fields hold. A
// range that runs backwards is passed on as it is; export_rows is where it is refused.
void ReceiptBookWindow::apply_dates() {
    DateRange range;
    if (date_filter_->isChecked()) {
        range = {ymd_of(from_->date()), ymd_of(to_->date())};
    }
    filter_->set_date_range(range);
}

// Must run whenever the selection, the entries or busy() change. Whatever needs the worker thread
// is off while it is busy; opening the PDF is not.
void ReceiptBookWindow::update_actions() {
    const BookEntry* entry = selected();
    const bool has_pdf = entry != nullptr && has_receipt(entry->outcome) && !entry->pdf.empty();
    const bool reissuable = entry != nullptr && can_reissue(*entry);
    const bool voidable = entry != nullptr && counts_in_total(entry->outcome);
    open_pdf_->setEnabled(has_pdf);
    reprint_->setEnabled(has_pdf && !busy());
    reissue_button_->setEnabled(reissuable && !busy());
    void_button_->setEnabled(voidable && !busy());
    void_reissue_button_->setEnabled(voidable && !busy());
    // Off while busy because the worker may be printing through printer_, whose settings the
    // dialog would change from the GUI thread.
    print_settings_->setEnabled(!busy());
}

// Counts the rows the filter lets through, not the whole book. With standing receipts of 2,730 and
// 1,000 and a voided one of 500 it shows 3 rows, 2 receipts, a sum of 3,730 and 1 voided.
void ReceiptBookWindow::update_summary() {
    std::size_t receipts = 0;
    std::size_t voided = 0;
    mpz_class sum = 0;
    const int rows = filter_->rowCount();
    for (int row = 0; row < rows; ++row) {
        const BookEntry& entry = filter_->entry(row);
        if (counts_in_total(entry.outcome)) {
            ++receipts;
            // An entry without a total still counts as a receipt and adds nothing to the sum.
            if (entry.total) {
                sum += *entry.total;
            }
        }
        voided += entry.outcome == Outcome::voided ? 1 : 0;
    }
    QString summary = QString("顯示 %1 筆，收據 %2 張，合計 %3 元")
                          .arg(rows)
                          .arg(receipts)
                          .arg(grouped_digits(sum));
    if (voided > 0) {
        summary += QString("（作廢 %1 張不計）").arg(voided);
    }
    summary_->setText(summary);
    // The rows that just went may have included the selected one, so the buttons are set again.
    update_actions();
}

// The row number is the filter's, hence filter_->entry and not the model's. The pointer is good
// until the next reload, which can also come while a dialog is open.
const BookEntry* ReceiptBookWindow::selected() const {
    const QModelIndexList rows = table_->selectionModel()->selectedRows();
    return rows.isEmpty() ? nullptr : &filter_->entry(rows.front().row());
}

void ReceiptBookWindow::select(const std::string& id) {
    const int source_row = id.empty() ? -1 : model_->row_of(id);
    // Goes from the model's row to the row shown. An empty or unknown id and an entry the filter
    // hides all end in an invalid index, and then the selection is cleared rather than left on
    // another receipt.
    const QModelIndex shown =
        source_row < 0 ? QModelIndex() : filter_->mapFromSource(model_->index(source_row, 0));
    if (!shown.isValid()) {
        table_->clearSelection();
        return;
    }
    table_->selectRow(shown.row());
    table_->scrollTo(shown);
}

void ReceiptBookWindow::open_pdf() {
    const BookEntry* entry = selected();
    // Checked here as well as in update_actions, because a double click arrives without passing
    // the button.
    if (entry == nullptr || entry->pdf.empty()) {
        return;
    }
    std::error_code error;
    // The overload with an error code does not throw: a path that cannot be examined is reported
    // like a missing file.
    if (!fs::is_regular_file(entry->pdf, error)) {
        show_status("找不到 PDF：" + qt_path(entry->pdf));
    } else if (!desktop_.open_file(entry->pdf)) {
        show_status("無法開啟 PDF：" + qt_path(entry->pdf));
    }
}

void ReceiptBookWindow::open_folder() {
    // front() relies on the constructor's rule that `folders` is not empty.
    if (!desktop_.open_folder(folders_.front())) {
        show_status("無法開啟資料夾：" + qt_path(folders_.front()));
    }
}

void ReceiptBookWindow::reprint() {
    const BookEntry* entry = selected();
    if (entry == nullptr || !has_receipt(entry->outcome) || busy()) {
        return;
    }
    // The id, path and number are copied into the task, since a reload during the print replaces
    // the entry they come from.
    run_task("重印中…", [this, id = entry->id, pdf = entry->pdf, number = entry->number] {
        const PrintOutcome outcome = printer_.print(id, pdf);
        const QString status =
            outcome.printed
                ? QString("已送印 %1 到 %2（工作 %3）")
                      .arg(QString::fromStdString(number), QString::fromStdString(outcome.printer))
                      .arg(outcome.job)
                : QString("列印失敗：") + QString::fromStdString(outcome.reason);
        return TaskResult{status, id};
    });
}

void ReceiptBookWindow::reissue() {
    const BookEntry* entry = selected();
    if (entry == nullptr || !can_reissue(*entry) || busy()) {
        return;
    }
    if (entry->outcome == Outcome::voided) {
        open_reissue_editor(*entry, std::nullopt);  // it was voided for its content: correct it
        return;
    }
    QString question =
        QString("以相同內容重新開立這張收據？它會取得新的流水號。\n\n買受人：%1\n日期：%2")
            .arg(QString::fromStdString(entry->buyer),
                 QString::fromStdString(iso_date(entry->date)));
    if (entry->total) {
        question += "\n總額：" + grouped_digits(*entry->total) + " 元";
    }
    // Copied before the question: the event loop runs while the dialog is open, and a reload then
    // would leave `entry` dangling.
    const std::string id = entry->id;
    if (!desktop_.confirm(this, "重新開立", question)) {
        return;
    }
    run_task("重新開立中…", [this, id] { return reissue_now(id, std::nullopt); });
}

// Reads the journals for itself instead of using model_, which belongs to the GUI thread and may
// be out of date. A success returns the new receipt's id, so that one is selected afterwards;
// every other way out returns the original's id.
ReceiptBookWindow::TaskResult ReceiptBookWindow::reissue_now(
    const std::string& id, const std::optional<channels::ReceiptRequest>& content) {
    try {
        const std::vector<BookEntry> book = read_receipt_book(folders_, warn_);
        const BookEntry* entry = entry_of(book, id);
        if (entry == nullptr) {
            return {"日誌中找不到這筆申請，無法重新開立", id};
        }
        if (!can_reissue(*entry)) {
            return {reissue_refusal_text(*entry), id};
        }
        std::optional<channels::ReceiptRequest> request = content;
        // Without corrected content the request is issued with what the journal holds for it,
        // which may also be missing.
        if (!request) {
            request = journalled_request(entry->folder, id, warn_);
        }
        if (!request) {
            return {"日誌中找不到這筆申請的內容，無法重新開立", id};
        }
        // The original's id goes along so that the new request is linked to it.
        const IssuedReceipt issued = reissue_(*request, id);
        return {"已重新開立：" + qt_path(issued.pdf.filename()), issued.id};
    } catch (const ReissueRefused&) {
        // Another program issued it between the look above and the issuer's hold on the folder.
        try {
            // Read once more so that the answer can name the replacement; if the entry is not
            // found or the read fails, the general sentence below is used.
            const std::vector<BookEntry> book = read_receipt_book(folders_, warn_);
            if (const BookEntry* entry = entry_of(book, id); entry != nullptr) {
                return {reissue_refusal_text(*entry), id};
            }
        } catch (const std::exception&) {
            // told below all the same
        }
        return {"這筆已由另一個程式重新開立，不會開立第二次", id};
    } catch (const std::exception& failure) {
        return {QString("重新開立失敗：") + failure.what(), id};
    }
}

void ReceiptBookWindow::void_selected(bool and_reissue) {
    const BookEntry* selected_entry = selected();
    if (selected_entry == nullptr || busy()) {
        return;
    }
    // Stands before the next test, which would turn a voided receipt away without a word.
    if (selected_entry->outcome == Outcome::voided) {
        show_status("這張收據已經作廢，不能再作廢一次");
        return;
    }
    if (!counts_in_total(selected_entry->outcome)) {
        return;
    }
    // The book may be read again while the question is open: keep the entry itself.
    const BookEntry entry = *selected_entry;
    const QString question =
        QString(
            "作廢收據 %1（買受人：%2）。收據與檔案都會保留，另存一份標示「作廢」的 PDF%3。\n\n"
            "作廢原因：")
            .arg(QString::fromStdString(entry.number), QString::fromStdString(entry.buyer),
                 and_reissue ? "，接著可以改正內容，以新的流水號重新開立" : "");
    const std::optional<QString> reason =
        desktop_.ask_text(this, and_reissue ? "作廢並重開" : "作廢", question);
    if (!reason) {
        return;
    }
    // A reason of blanks alone counts as none: "   " trims to nothing and the receipt is left as
    // it is.
    if (reason->trimmed().isEmpty()) {
        show_status("未作廢：請填寫作廢原因");
        return;
    }
    // Nothing is voided yet on this path; the reason travels with the editor and is used when that
    // is accepted.
    if (and_reissue) {
        open_reissue_editor(entry, reason->toStdString());
        return;
    }
    run_task("作廢中…", [this, entry, why = reason->toStdString()] {
        return void_and_reissue(entry, why, std::nullopt);
    });
}

void ReceiptBookWindow::open_reissue_editor(const BookEntry& entry,
                                            const std::optional<std::string>& void_reason) {
    std::optional<channels::ReceiptRequest> original;
    try {
        // The content is fetched before the editor opens, and so before any void: if it cannot be
        // read or found, the receipt is unchanged.
        original = journalled_request(entry.folder, entry.id, warn_);
    } catch (const std::exception& failure) {
        show_status(QString("無法讀取日誌，沒有重新開立：") + failure.what());
        return;
    }
    if (!original) {
        show_status("日誌中找不到這筆申請的內容，無法重新開立");
        return;
    }
    auto* editor = new ReissueEditor(*original, QString::fromStdString(entry.number), this);
    // finished comes on acceptance and on cancelling alike. deleteLater waits for the event loop,
    // so the handler below can still read the editor.
    connect(editor, &QDialog::finished, editor, &QObject::deleteLater);
    // The entry and the reason are captured by value, because this function has returned long
    // before the operator accepts.
    connect(editor, &QDialog::accepted, this, [this, editor, entry, void_reason] {
        // Tested again at this moment, since the callers' test was made before the editor opened
        // and run_task must not be entered while a task is held.
        if (busy()) {
            show_status("另一項工作還在進行，沒有開立：請稍候再按一次");
            return;
        }
        // request() is evaluated here on the GUI thread as the lambda is built, so the worker gets
        // a finished copy and does not touch the widget.
        run_task(void_reason ? "作廢中…" : "重新開立中…",
                 [this, entry, void_reason, corrected = editor->request()] {
                     return void_and_reissue(entry, void_reason, corrected);
                 });
    });
    editor->open();
}

// Covers three jobs: a reason alone voids, content alone reissues, and both do one after the
// other.
ReceiptBookWindow::TaskResult ReceiptBookWindow::void_and_reissue(
    const BookEntry& entry, const std::optional<std::string>& void_reason,
    const std::optional<channels::ReceiptRequest>& content) {
    QString voided;
    if (void_reason) {
        try {
            void_receipt(entry.folder, entry.number, *void_reason, warn_);
        } catch (const std::exception& failure) {
            // Returns before anything is issued, so a corrected receipt does not come to stand
            // beside an original that could not be voided.
            return {QString("無法作廢：") + failure.what(), entry.id};
        }
        voided = "已作廢 " + QString::fromStdString(entry.number);
    }
    if (!content) {
        return {voided, entry.id};
    }
    // Must follow the void: reissue_now reads the journal afresh, and can_reissue has to find the
    // receipt voided there.
    TaskResult again = reissue_now(entry.id, content);
    if (!voided.isEmpty()) {
        // Both outcomes are told, so a void that worked still shows when the issue after it
        // failed.
        again.status = voided + "；" + again.status;
    }
    return again;
}

void ReceiptBookWindow::export_rows(const char* extension) {
    QString name = "收據簿";
    if (date_filter_->isChecked()) {
        if (from_->date() > to_->date()) {
            show_status("起始日期晚於結束日期，沒有匯出：請改正日期範圍");
            return;
        }
        // The range becomes part of the suggested name, for example "收據簿 2026-01-01 至
        // 2026-01-31.csv".
        name +=
            " " + from_->date().toString(Qt::ISODate) + " 至 " + to_->date().toString(Qt::ISODate);
    }
    const fs::path suggested =
        fs_path(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)) /
        (name + extension).toStdString();
    const std::optional<fs::path> file = desktop_.choose_export_file(this, suggested);
    if (!file) {
        return;
    }
    // Collected after the dialog has closed: the pointers lead into the model's entries, and a
    // reload while the operator chose a file would have left them dangling.
    const std::vector<const BookEntry*> rows = filter_->shown_entries();
    try {
        // The string_view makes this a comparison of characters; two const char* would compare
        // addresses.
        if (std::string_view(extension) == ".xlsx") {
            write_book_xlsx(*file, rows);
        } else {
            write_book_csv(*file, rows);
        }
        show_status(QString("已匯出 %1 筆到 %2").arg(rows.size()).arg(qt_path(*file)));
    } catch (const std::exception& failure) {
        show_status(QString("匯出失敗：") + failure.what());
    }
}

void ReceiptBookWindow::edit_print_settings() {
    QDialog dialog(this);
    dialog.setObjectName("print_settings_dialog");
    dialog.setWindowTitle("列印設定");
    auto* layout = new QVBoxLayout(&dialog);
    // The layout makes the widget a child of the dialog, which lives to the end of this function,
    // so the settings can still be read after exec() returns.
    auto* settings = new PrintSettingsWidget(printer_.settings());
    layout->addWidget(settings);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    panekit::fit_on_screen(dialog);
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    const PrintSettings chosen = settings->settings();
    // Saved first and given to the printer only on success, so a failed save leaves the printer
    // with the settings it had.
    if (save_print_settings(settings_file_, chosen, warn_)) {
        printer_.set_settings(chosen);
        show_status("列印設定已儲存");
    } else {
        show_status("無法儲存列印設定到 " + qt_path(settings_file_));
    }
}

// REQUIRES: !busy(). Assigning to task_ while it is joinable would end the program.
void ReceiptBookWindow::run_task(const QString& doing, std::function<TaskResult()> work) {
    show_status(doing);
    task_ = std::thread([this, work = std::move(work)] {
        TaskResult result;
        // An exception that left the thread function would end the program, so it becomes a
        // status. `select` then stays empty, and reload() keeps the current selection.
        try {
            result = work();
        } catch (const std::exception& failure) {
            result.status = QString("失敗：") + failure.what();
        }
        // Queued, so that task_done runs from the window's event loop on the GUI thread, and not
        // before run_task has returned there.
        QMetaObject::invokeMethod(
            this, [this, result] { task_done(result); }, Qt::QueuedConnection);
    });
    // Comes after task_ is assigned, for busy() to be true and the buttons to go off.
    update_actions();
}

void ReceiptBookWindow::task_done(const TaskResult& result) {
    // The join comes first: it makes busy() false, so the update_actions within reload() turns the
    // buttons on again. The wait is short, as queuing this call was the thread's last step.
    task_.join();
    select_after_reload_ = result.select;
    reload();
    // Shown after the reload, whose own messages would otherwise replace the outcome.
    show_status(result.status);
}

void ReceiptBookWindow::show_status(const QString& text) {
    // Without a timeout the message stays until another one replaces it.
    statusBar()->showMessage(text);
}

}  // namespace kestrune::receipt
