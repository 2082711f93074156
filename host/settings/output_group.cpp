#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/drive_path.h"
#include "host/settings/settings_groups.h"
#include "model/request_model.h"

namespace kestrune::receipt {

namespace {

namespace fs = std::filesystem;

// The folder receipts go to when none is set: the one every request names, without the
// trailing separator.
fs::path default_folder() {
    return map_drive_path(channels::kDefaultOutputFolder).parent_path();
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
    check();
}

bool OutputGroup::check() {
    const QString typed = folder_->text().trimmed();
    QString problem;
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

}  // namespace kestrune::receipt
