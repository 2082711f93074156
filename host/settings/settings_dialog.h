// 賣方設定: the seller settings dialog of the receipt program. The operator sets, without editing
// the settings file, what every receipt carries: the seller's name, uniform number, address and
// phone, the two stamp pictures, the Word template, the folder receipts go to, and printing on
// issue (開立後列印 and the printer).
//
// The dialog is made of groups of fields (settings_groups.h), each showing its values as the
// settings file holds them, checking them, and handing them over when saved. Saving checks every
// group first: a value that cannot be used is shown with the reason beside its field and nothing
// is written; otherwise the values are written to the settings file in one step
// (save_settings_values) and the dialog closes as accepted. A value is never replaced silently.
// A later group is one more SettingsGroup added in the constructor and its keys in
// SettingsValues.
//
// Every text is Traditional Chinese; the look is the receipt window's (Panekit's dark appearance).
// The dialog opens whole on its screen (Panekit/screen_fit.h): on a screen too small for every
// group the groups scroll, and 儲存 and 取消 stay in view below them.
// Thread rule: GUI thread only; REQUIRES a QApplication.
#pragma once

#include <QDialog>
#include <QGroupBox>
#include <filesystem>
#include <memory>
#include <vector>

#include "host/receipt/receipt_settings.h"

class QLabel;
class QVBoxLayout;

namespace kestrune::receipt {

// Asks the operator for a file or folder (the file dialogs) and the questions of the dialog;
// tests answer instead.
class SettingsChooser {
  public:
    virtual ~SettingsChooser() = default;
    // A PNG or JPEG picture; empty when the operator cancels.
    virtual std::filesystem::path picture(QWidget* parent) = 0;
    // A Word document (.docx); empty when the operator cancels.
    virtual std::filesystem::path word_template(QWidget* parent) = 0;
    // A folder, starting at `start`; empty when the operator cancels.
    virtual std::filesystem::path folder(QWidget* parent, const std::filesystem::path& start) = 0;
    // Whether to move the receipts and journal of `from` into `to` (a message box).
    virtual bool move_receipts(QWidget* parent, const std::filesystem::path& from,
                               const std::filesystem::path& to) = 0;
    // Tells the operator `text` (a message box).
    virtual void tell(QWidget* parent, const QString& text) = 0;
};

// The desktop's file dialogs.
class FileDialogChooser final : public SettingsChooser {
  public:
    std::filesystem::path picture(QWidget* parent) override;
    std::filesystem::path word_template(QWidget* parent) override;
    std::filesystem::path folder(QWidget* parent, const std::filesystem::path& start) override;
    bool move_receipts(QWidget* parent, const std::filesystem::path& from,
                       const std::filesystem::path& to) override;
    void tell(QWidget* parent, const QString& text) override;
};

// What the groups work with.
struct SettingsContext {
    std::filesystem::path settings_file;    // receipt-window.ini
    std::filesystem::path resource_folder;  // the shipped template and sample stamps
    std::shared_ptr<SettingsChooser> chooser = std::make_shared<FileDialogChooser>();
};

// One group of fields of the dialog.
class SettingsGroup : public QGroupBox {
    Q_OBJECT
  public:
    SettingsGroup(const QString& title, const SettingsContext& context);

    // Shows `values` as read from the settings file.
    virtual void show_values(const SettingsValues& values) = 0;
    // Checks what the fields hold, showing every problem beside its field (and clearing the
    // ones that are gone); true when the group can be saved.
    virtual bool check() = 0;
    // Puts the fields' values into `values`; may write files those values name (a stamp's copy).
    // Throws std::runtime_error when it cannot. REQUIRES: check() returned true.
    virtual void take_values(SettingsValues& values) = 0;
    // Called once `values` are saved, to tidy what earlier saves left behind.
    virtual void saved(const SettingsValues& values);

  protected:
    const SettingsContext& context() const { return context_; }

  private:
    const SettingsContext& context_;
};

// The label beside a field that says what is wrong with it (or a note), named `name`.
QLabel* make_problem_label(QWidget* parent, const QString& name);
// Shows `text` as a problem (the warning colour) or, with `note`, as a remark; "" hides it.
void show_problem(QLabel* label, const QString& text, bool note = false);

class SettingsDialog : public QDialog {
    Q_OBJECT
  public:
    // Builds the dialog from the settings file's values. `first_start`: the seller has not been
    // set up yet; the dialog says so, and seller fields still holding the sample values start
    // empty (the samples stay as hints).
    SettingsDialog(SettingsContext context, bool first_start, QWidget* parent = nullptr);

    // Checks and saves (see above); true when saved. What the 儲存 button does.
    bool save();

  private:
    void add_group(SettingsGroup* group);
    // After a save refused for a problem: checks again when a field or button changed something,
    // and takes the refusal away once every group can be saved.
    void check_again();

    SettingsContext context_;
    std::vector<SettingsGroup*> groups_;
    QVBoxLayout* groups_layout_ = nullptr;  // in the part that scrolls
    QLabel* status_ = nullptr;
};

}  // namespace kestrune::receipt
