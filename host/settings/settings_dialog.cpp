/*
 * Builds the settings dialog out of its groups and runs the save across them. The constructor adds
 * the groups, fills them from the settings file and only then connects their fields and buttons to
 * check_again. A save goes through the groups in fixed stages: all are checked, all put their
 * values into one SettingsValues, the file is written once, and then each is told through saved().
 * The status label also serves as state: while it is visible a save has been refused, and changes
 * are checked again.
 */
#include "host/settings/settings_dialog.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <exception>

#include "Panekit/appearance.h"
#include "Panekit/picture.h"
#include "Panekit/screen_fit.h"
#include "host/settings/settings_groups.h"

namespace kestrune::receipt {

namespace {

namespace fs = std::filesystem;

constexpr const char* kProblemColour = "#ff6b6b";
constexpr const char* kNoteColour = "#e5a50a";

// The static QFileDialog calls return a null string when cancelled; it becomes the empty path that
// callers take as no choice.
fs::path chosen_path(const QString& text) {
    return text.isEmpty() ? fs::path() : fs::path(text.toStdString());
}

}  // namespace

fs::path FileDialogChooser::picture(QWidget* parent) {
    return chosen_path(QFileDialog::getOpenFileName(parent, "選擇印章圖片", QString(),
                                                    "PNG 或 JPEG 圖片 (*.png *.jpg *.jpeg)"));
}

fs::path FileDialogChooser::word_template(QWidget* parent) {
    return chosen_path(
        QFileDialog::getOpenFileName(parent, "選擇收據範本", QString(), "Word 文件 (*.docx)"));
}

fs::path FileDialogChooser::folder(QWidget* parent, const fs::path& start) {
    return chosen_path(QFileDialog::getExistingDirectory(parent, "選擇收據資料夾",
                                                         QString::fromStdString(start.string())));
}

bool FileDialogChooser::move_receipts(QWidget* parent, const fs::path& from, const fs::path& to) {
    // The two-argument arg() fills both places in one pass, so a "%2" inside the first folder's
    // name is left alone.
    const QString question =
        QString(
            "要把舊資料夾的收據與開立紀錄搬到新的收據資料夾嗎？\n\n舊：%1\n新：%2\n\n"
            "不搬也不會遺失：收據簿仍會讀取兩個資料夾。")
            .arg(QString::fromStdString(from.string()), QString::fromStdString(to.string()));
    // Only Yes moves anything; closing the box counts as No.
    return QMessageBox::question(parent, "搬移收據", question) == QMessageBox::Yes;
}

void FileDialogChooser::tell(QWidget* parent, const QString& text) {
    QMessageBox::information(parent, "搬移收據", text);
}

// The context is kept by reference, so it must outlive the group. SettingsDialog passes its own
// context_ member, not the constructor's parameter, which has been moved from.
SettingsGroup::SettingsGroup(const QString& title, const SettingsContext& context)
    : QGroupBox(title), context_(context) {}

void SettingsGroup::saved(const SettingsValues&) {}

QLabel* make_problem_label(QWidget* parent, const QString& name) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    label->setMinimumWidth(300);
    label->hide();
    return label;
}

void show_problem(QLabel* label, const QString& text, bool note) {
    panekit::paint_colors(label, "transparent", note ? kNoteColour : kProblemColour);
    label->setText(text);
    label->setVisible(!text.isEmpty());
}

SettingsDialog::SettingsDialog(SettingsContext context, bool first_start, QWidget* parent)
    : QDialog(parent), context_(std::move(context)) {
    panekit::set_dark_blue_appearance();
    setObjectName("賣方設定");
    setWindowTitle("賣方設定");
    try {
        setWindowIcon(panekit::read_icon(
            QString::fromStdString((context_.resource_folder / "格式範本" / "logo.ico").string())));
    } catch (const std::exception&) {
        // The toolkit's icon then; the dialog works the same.
    }
    // The groups scroll where the screen is too small for them; the outcome and the buttons stay
    // in view below them.
    auto* contents = new QWidget;
    groups_layout_ = new QVBoxLayout(contents);
    groups_layout_->setContentsMargins(0, 0, 0, 0);
    auto* intro =
        new QLabel(first_start ? "歡迎使用！請先填寫營業人的資料，每張收據都會印出這些內容。"
                               : "這些設定會用在之後開立的每一張收據。",
                   contents);
    intro->setObjectName("說明");
    intro->setWordWrap(true);
    groups_layout_->addWidget(intro);

    // This order is the order on screen and also the one in which the groups are checked, asked
    // for their values and told of the save.
    add_group(new SellerGroup(context_, first_start));
    add_group(new StampGroup(context_));
    add_group(new TemplateGroup(context_));
    add_group(new OutputGroup(context_));
    add_group(new PrintGroup(context_));
    QScrollArea* scrolling = panekit::fitting_scroll_area(contents, this);
    scrolling->setObjectName("設定_捲動");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(scrolling, 1);

    status_ = make_problem_label(this, "設定_狀態");
    layout->addWidget(status_);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* save_button = buttons->addButton("儲存", QDialogButtonBox::AcceptRole);
    save_button->setObjectName("儲存");
    save_button->setDefault(true);
    QPushButton* cancel_button = buttons->addButton("取消", QDialogButtonBox::RejectRole);
    cancel_button->setObjectName("取消");
    // The button is connected to save() and not to accept(), so a refused save leaves the dialog
    // open with its problems showing.
    connect(save_button, &QPushButton::clicked, this, [this] { save(); });
    connect(cancel_button, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(buttons);

    const SettingsValues values = read_settings_values(context_.settings_file);
    for (SettingsGroup* group : groups_) {
        group->show_values(values);
    }
    // Connected after the groups' own handlers, so it sees what they made of the change.
    for (SettingsGroup* group : groups_) {
        // findChildren searches nested widgets as well, so fields inside a group's inner widget
        // are covered. It sees only what exists now: a field or button created later would not
        // trigger check_again().
        for (auto* field : group->findChildren<QLineEdit*>()) {
            connect(field, &QLineEdit::textChanged, this, [this] { check_again(); });
        }
        for (auto* button : group->findChildren<QAbstractButton*>()) {
            connect(button, &QAbstractButton::clicked, this, [this] { check_again(); });
        }
    }
    panekit::fit_on_screen(*this);
}

void SettingsDialog::check_again() {
    // Until a save has been refused, the operator can type without every unfinished field being
    // marked. isHidden() asks about the label itself, whether or not the dialog is on screen.
    if (status_->isHidden()) {
        return;
    }
    bool usable = true;
    for (SettingsGroup* group : groups_) {
        usable = group->check() && usable;
    }
    if (usable) {
        show_problem(status_, "");
    }
}

void SettingsDialog::add_group(SettingsGroup* group) {
    groups_layout_->addWidget(group);
    groups_.push_back(group);
}

bool SettingsDialog::save() {
    bool usable = true;
    for (SettingsGroup* group : groups_) {
        // check() stands to the left of && so that it runs for every group. With the operands
        // swapped, a missing seller name would keep a bad folder further down from being marked
        // until the next try.
        usable = group->check() && usable;
    }
    if (!usable) {
        show_problem(status_, "有設定需要修正（請看欄位旁的說明），設定還沒有儲存。");
        return false;
    }
    // Starts from what the file holds now, so a value that no group sets is written back as it was
    // read.
    SettingsValues values = read_settings_values(context_.settings_file);
    try {
        // take_values may throw, for instance when a stamp's copy cannot be written. The settings
        // file is written only after the last group is done, so a throw here leaves it untouched.
        for (SettingsGroup* group : groups_) {
            group->take_values(values);
        }
        save_settings_values(context_.settings_file, values);
    } catch (const std::exception& failure) {
        show_problem(status_, QString("設定沒有儲存：") + failure.what());
        return false;
    }
    // Reached only once the file is written, because groups act on the new values here, such as
    // offering to move receipts. The dialog is still open at this point and can be the parent of
    // their message boxes.
    for (SettingsGroup* group : groups_) {
        group->saved(values);
    }
    show_problem(status_, "");
    accept();
    return true;
}

}  // namespace kestrune::receipt
