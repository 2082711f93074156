// 收據簿, the receipt book window: every receipt of the seller's receipt folders' journals
// (book_folders.h) in a table
// (receipt_book_model.h), newest first, with search by buyer, number or 統一編號 as you type and
// by a date range, and what can be done with a receipt:
//
//   開啟 PDF     opens the receipt's PDF in the desktop's default viewer (also a double click)
//   開啟資料夾   opens the output folder (the first of the book's folders) in the file manager
//   重印         prints the receipt again, the way 開立後列印 prints (receipt_printer.h); a
//                voided receipt prints its copy marked 作廢, never the unmarked one
//   作廢         voids the receipt (receipt_void.h) after asking why; refused for one already
//                voided
//   重新開立     issues a failed, interrupted or voided request again under a new running number,
//                linked to the original in the journal (printed when 開立後列印 is on); once one
//                stands, the original shows its number and is not issued again (receipt_book.h
//                can_reissue). A failed or interrupted request is issued with the same content
//                after a confirmation; a voided receipt was voided for its content, so it opens
//                the editor (reissue_editor.h) on its content, and 開立 there issues the corrected
//                one
//   作廢並重開   asks why, then opens the editor on the receipt's content; only 開立 there voids
//                the receipt and issues the corrected content in its place, one after the other
//                on the book's thread. 取消 leaves everything as it was: nothing voided, nothing
//                issued. Should the void succeed and the issue fail, the receipt stays voided
//                and the corrected request is in the journal as failed, linked to it: 重新開立
//                of that request issues it as corrected
//   匯出 CSV     writes the rows shown, in the order shown, as CSV (book_csv.h)
//   匯出 Excel   the same rows as an Excel workbook (book_xlsx.h); neither export writes anything
//                while the date range runs backwards (its start after its end)
//   列印設定     開立後列印 and the printer (print_settings_widget.h), saved in the settings file
//
// The table follows the journals: when another program (the receipt window's worker) appends to
// one, the book reads them again, keeping the selected receipt. Printing and issuing run on a
// thread of their own, one at a time, so the window stays responsive; their outcome is told on
// the status line and shows in the table. The status line also counts the receipts shown and
// sums the totals of those that stand; voided ones are counted apart, out of the sum.
//
// Thread rule: the GUI thread; the window owns the thread that prints and issues and waits for
// it when closed.
#pragma once

#include <QMainWindow>
#include <QString>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "host/book/receipt_book.h"
#include "host/print/receipt_printer.h"
#include "host/receipt/issued_receipt.h"
#include "model/request_model.h"

class QCheckBox;
class QDateEdit;
class QFileSystemWatcher;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QTimer;

namespace kestrune::receipt {

class ReceiptBookModel;
class ReceiptBookFilter;

// The book's ways out to the desktop, behind an interface a test can replace.
class BookDesktop {
  public:
    virtual ~BookDesktop() = default;
    // Opens `file` in the desktop's default program for it. False when the desktop cannot.
    virtual bool open_file(const std::filesystem::path& file) = 0;
    // Opens `folder` in the desktop's file manager. False when the desktop cannot.
    virtual bool open_folder(const std::filesystem::path& folder) = 0;
    // Asks the operator where to save an export of the kind `suggested` names by its extension
    // (".csv" or ".xlsx"), proposing `suggested`; nullopt when cancelled. The operator confirms
    // replacing a file that is there.
    virtual std::optional<std::filesystem::path> choose_export_file(
        QWidget* parent, const std::filesystem::path& suggested) = 0;
    // Asks the operator `question`; true for yes.
    virtual bool confirm(QWidget* parent, const QString& title, const QString& question) = 0;
    // Asks the operator for a line of text (a void's reason); nullopt when cancelled.
    virtual std::optional<QString> ask_text(QWidget* parent, const QString& title,
                                            const QString& label) = 0;
};

// The real desktop: QDesktopServices (xdg-open on Linux), QFileDialog, QMessageBox.
class RealBookDesktop final : public BookDesktop {
  public:
    bool open_file(const std::filesystem::path& file) override;
    bool open_folder(const std::filesystem::path& folder) override;
    std::optional<std::filesystem::path> choose_export_file(
        QWidget* parent, const std::filesystem::path& suggested) override;
    bool confirm(QWidget* parent, const QString& title, const QString& question) override;
    std::optional<QString> ask_text(QWidget* parent, const QString& title,
                                    const QString& label) override;
};

class ReceiptBookWindow : public QMainWindow {
  public:
    // Issues a request again (ReceiptIssuer::issue with the original's id, then 開立後列印);
    // runs on the book's own thread. Throws ReceiptFailure, or ReissueRefused (receipt_book.h
    // refuse_unless_reissuable, run while the output folder is held) when the request was
    // issued again by another program after the book last looked.
    using Reissue = std::function<IssuedReceipt(const channels::ReceiptRequest& request,
                                                const std::string& original_id)>;

    // The book of `folders`, the output folder first (book_folders). `desktop` and `printer` must
    // outlive the window; `settings_file` is where 列印設定 saves; `warn` receives the journals'
    // damaged lines. REQUIRES: `folders` is not empty.
    ReceiptBookWindow(std::vector<std::filesystem::path> folders, BookDesktop& desktop,
                      ReceiptPrinter& printer, Reissue reissue, std::filesystem::path settings_file,
                      Warn warn, QWidget* parent = nullptr);
    ~ReceiptBookWindow() override;

    // Reads the journal again, keeping the selected receipt selected.
    void reload();
    // True while a print or an issue runs.
    bool busy() const { return task_.joinable(); }
    ReceiptBookFilter& rows() { return *filter_; }

  private:
    void build_widgets();
    void connect_signals();
    void apply_dates();
    void update_actions();
    void update_summary();
    // The selected entry, or none.
    const BookEntry* selected() const;
    void select(const std::string& id);

    void open_pdf();
    void open_folder();
    void reprint();
    void reissue();
    // 作廢, or with `and_reissue` 作廢並重開, of the selected receipt.
    void void_selected(bool and_reissue);
    // 匯出 CSV (`extension` ".csv") or 匯出 Excel (".xlsx").
    void export_rows(const char* extension);
    void edit_print_settings();

    // What a print or an issue tells, and the receipt to select afterwards.
    struct TaskResult {
        QString status;
        std::string select;
    };
    // On the book's thread: issues the request `id` again, with `content` when given (the
    // corrected content), else with its journalled content, unless the journal as it stands now
    // says it has a replacement (another book or program may have issued it meanwhile).
    TaskResult reissue_now(const std::string& id,
                           const std::optional<channels::ReceiptRequest>& content);
    // On the GUI thread: opens the editor on the journalled content of `entry`; when the editor
    // is accepted, runs void_and_reissue with the corrected content.
    void open_reissue_editor(const BookEntry& entry, const std::optional<std::string>& void_reason);
    // On the book's thread: voids `entry` when `void_reason` is given, then, unless the void was
    // refused or failed, issues `content` in its place when given.
    TaskResult void_and_reissue(const BookEntry& entry,
                                const std::optional<std::string>& void_reason,
                                const std::optional<channels::ReceiptRequest>& content);
    // Runs `work` on the book's thread; then, on the GUI thread, reads the journal again, selects
    // the receipt and shows the status.
    void run_task(const QString& doing, std::function<TaskResult()> work);
    void task_done(const TaskResult& result);
    void show_status(const QString& text);

    // Watches each folder's journal once it exists; until then the folder, for its creation.
    void watch_journals();

    std::vector<std::filesystem::path> folders_;
    BookDesktop& desktop_;
    ReceiptPrinter& printer_;
    Reissue reissue_;
    std::filesystem::path settings_file_;
    Warn warn_;

    ReceiptBookModel* model_ = nullptr;
    ReceiptBookFilter* filter_ = nullptr;
    QLineEdit* search_ = nullptr;
    QCheckBox* date_filter_ = nullptr;
    QDateEdit* from_ = nullptr;
    QDateEdit* to_ = nullptr;
    QTableView* table_ = nullptr;
    QPushButton* open_pdf_ = nullptr;
    QPushButton* open_folder_ = nullptr;
    QPushButton* reprint_ = nullptr;
    QPushButton* reissue_button_ = nullptr;
    QPushButton* void_button_ = nullptr;
    QPushButton* void_reissue_button_ = nullptr;
    QPushButton* export_ = nullptr;
    QPushButton* export_xlsx_ = nullptr;
    QPushButton* print_settings_ = nullptr;
    QLabel* summary_ = nullptr;
    QFileSystemWatcher* watcher_ = nullptr;
    QTimer* reload_timer_ = nullptr;
    QTimer* summary_timer_ = nullptr;
    std::string select_after_reload_;  // the id to select once the journal is read again
    std::thread task_;
};

}  // namespace kestrune::receipt
