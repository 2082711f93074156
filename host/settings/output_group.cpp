/*
 * Lets the operator name the folder receipts go to and, once a save has changed it, offers to move
 * the old folder's receipts there. Showing the values records in shown_ the folder in force;
 * saving compares the new folder with it, and then the new one takes its place. Both sides of that
 * comparison come from folder_of, so an empty field and the default folder count as one place. The
 * move is offered only after the settings are written, so declining it leaves the new setting
 * standing.
 */
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/drive_path.h"
#include "host/platform/program_log.h"
#include "host/receipt/book_folders.h"
#include "host/receipt/folder_move.h"
#include "host/receipt/journal.h"
#include "host/settings/settings_groups.h"
#include "model/request_model.h"

namespace kestrune::receipt {

namespace {

namespace fs = std::filesystem;

// The folder receipts go to when none is set: the one every request names, without the
// trailing separator.
fs::path default_folder() {
    // On a path that ends in a separator, parent_path() drops just the separator ("/a/b/" gives
    // "/a/b"); without one it would cut off the last folder.
    return map_drive_path(channels::kDefaultOutputFolder).parent_path();
}

// The folder receipts go to with `value` in the settings file `file`.
fs::path folder_of(const fs::path& file, const std::string& value) {
    const fs::path folder = resolve_setting_path(file, value);
    return folder_key(folder.empty() ? default_folder() : folder);
}

// Whether `folder` has a journal with something in it.
bool has_journal(const fs::path& folder) {
    // With the error_code overloads a missing journal gives false instead of throwing, and its
    // size is then not asked for.
    std::error_code error;
    const fs::path journal = Journal(folder).file();
    return fs::is_regular_file(journal, error) && fs::file_size(journal, error) > 0;
}

}  // namespace

OutputGroup::OutputGroup(const SettingsContext& context) : SettingsGroup("收據資料夾", context) {
    setObjectName("收據資料夾");
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    folder_ = new QLineEdit(this);
    folder_->setObjectName("輸出資料夾");
    folder_->setAccessibleName("收據資料夾");
    folder_->setMinimumWidth(280);
    folder_->setPlaceholderText("預設：" + QString::fromStdString(default_folder().string()));
    row->addWidget(folder_);
    auto* pick = new QPushButton("選擇資料夾…", this);
    pick->setObjectName("輸出資料夾_選擇");
    row->addWidget(pick);
    layout->addLayout(row);
    problem_ = make_problem_label(this, "輸出資料夾_說明");
    layout->addWidget(problem_);

    connect(pick, &QPushButton::clicked, this, [this] {
        const QString typed = folder_->text().trimmed();
        const fs::path start = typed.isEmpty() ? default_folder() : fs::path(typed.toStdString());
        const fs::path chosen = this->context().chooser->folder(this, start);
        if (!chosen.empty()) {
            folder_->setText(QString::fromStdString(chosen.string()));
            // setText() does not emit textEdited, so the handler below does not run for a picked
            // folder and the old problem text has to be renewed here.
            check();
        }
    });
    connect(folder_, &QLineEdit::textEdited, this, [this] { show_problem(problem_, ""); });
}

void OutputGroup::show_values(const SettingsValues& values) {
    // A relative folder in the file is taken from the file's folder: shown as the full path.
    const fs::path folder =
        resolve_setting_path(this->context().settings_file, values.output_folder);
    folder_->setText(QString::fromStdString(folder.string()));
    // With no folder set the field stays empty but shown_ holds the default folder, so receipts
    // already there can still be offered for moving.
    shown_ = folder_of(this->context().settings_file, values.output_folder);
    check();
}

bool OutputGroup::check() {
    const QString typed = folder_->text().trimmed();
    QString problem;
    // An empty field passes and means the default folder. An absolute path where nothing exists
    // yet passes too; being a folder and being writable are asked of existing paths only.
    if (!typed.isEmpty()) {
        const fs::path folder(typed.toStdString());
        std::error_code error;
        if (!folder.is_absolute()) {
            problem = "請填完整的資料夾路徑（例如 " +
                      QString::fromStdString(default_folder().string()) + "）";
        } else if (fs::exists(folder, error) && !fs::is_directory(folder, error)) {
            problem = "這是檔案，不是資料夾";
        } else if (fs::is_directory(folder, error) && !QFileInfo(typed).isWritable()) {
            problem = "沒有寫入這個資料夾的權限";
        }
    }
    show_problem(problem_, problem);
    return problem.isEmpty();
}

void OutputGroup::take_values(SettingsValues& values) {
    values.output_folder = folder_->text().trimmed().toStdString();
}

void OutputGroup::saved(const SettingsValues& values) {
    const fs::path& file = this->context().settings_file;
    const fs::path chosen = folder_of(file, values.output_folder);
    std::error_code error;
    // The old folder is remembered only if it exists, the new one in either case. Both are noted
    // before the move is offered, so the answer to that question does not matter here.
    if (fs::is_directory(shown_, error)) {
        remember_known_folder(file, shown_, log_warning);
    }
    remember_known_folder(file, chosen, log_warning);
    if (chosen != shown_ && has_journal(shown_)) {
        offer_move(shown_, chosen);
    }
    shown_ = chosen;
}

void OutputGroup::offer_move(const fs::path& from, const fs::path& to) {
    SettingsChooser& chooser = *this->context().chooser;
    if (!chooser.move_receipts(this, from, to)) {
        return;
    }
    // SettingsDialog::save calls saved() outside its try block: an exception leaving here would
    // keep the dialog from reaching accept().
    try {
        const FolderMove moved = move_receipt_folder(from, to, log_warning);
        // The count goes in before the path: a chained arg() also replaces markers in text already
        // inserted, and a folder name may contain "%1".
        QString told = QString("已搬移 %1 筆開立紀錄到 %2。")
                           .arg(moved.moved)
                           .arg(QString::fromStdString(to.string()));
        if (!moved.refused.empty()) {
            told += "\n\n新資料夾已有同名檔案，以下收據沒有搬移，仍留在 " +
                    QString::fromStdString(from.string()) + "（收據簿照樣讀得到）：";
            for (const fs::path& refused : moved.refused) {
                told += "\n" + QString::fromStdString(refused.filename().string());
            }
        }
        chooser.tell(this, told);
    } catch (const std::exception& failure) {
        chooser.tell(this,
                     QString("搬移沒有完成：") + failure.what() +
                         "\n已搬的收據在新資料夾，其餘仍在舊資料夾；下次啟動程式時會接著搬完。");
    }
}

}  // namespace kestrune::receipt
