// The groups of fields of the seller settings dialog (settings_dialog.h). Every field, button
// and problem label has an object name (its caption; buttons and labels the caption followed by
// "_" and their role), so tests and accessibility tools find them.
#pragma once

#include <QString>
#include <filesystem>
#include <optional>
#include <string>

#include "host/receipt/receipt_fills.h"
#include "host/settings/settings_dialog.h"

class QLabel;
class QLineEdit;

namespace kestrune::receipt {

class PrintSettingsWidget;

// 營業人: 營業人名稱 (required), 統一編號 (empty, or a valid uniform number:
// common/uniform_number.h; why a number is wrong shows beside it as it is typed), 地址, 電話. Texts
// are saved trimmed.
class SellerGroup final : public SettingsGroup {
  public:
    // `first_start`: fields holding the sample seller's values start empty.
    SellerGroup(const SettingsContext& context, bool first_start);
    void show_values(const SettingsValues& values) override;
    bool check() override;
    void take_values(SettingsValues& values) override;

  private:
    void check_number();

    bool first_start_;
    QLineEdit* name_ = nullptr;
    QLineEdit* number_ = nullptr;
    QLineEdit* address_ = nullptr;
    QLineEdit* phone_ = nullptr;
    QLabel* name_problem_ = nullptr;
    QLabel* number_problem_ = nullptr;
};

// One stamp: its picture shown at the size it is printed (fitted into the stamp's box on the
// receipt, at the screen's resolution), 選擇圖片… to pick a PNG or JPEG, 用範例章 for the sample.
// A picture picked is copied into the settings folder when saved (keep_picture_copy).
class StampRow final : public QWidget {
  public:
    // `name`: the stamp's caption and the start of its copy's file name ("免用統一發票章");
    // `sample`: the sample picture.
    StampRow(const SettingsContext& context, const QString& name, std::filesystem::path sample,
             StampBox box);
    void show_value(const std::string& value);
    bool check();
    // The value to save (copying a picture picked); see SettingsGroup::take_values.
    std::string take_value();
    void saved(const std::string& value);

  private:
    std::filesystem::path shown_picture() const;
    void show_preview();

    const SettingsContext& context_;
    QString name_;
    std::filesystem::path sample_;
    StampBox box_;
    std::string value_;                            // as the file holds it; "" the sample
    std::optional<std::filesystem::path> picked_;  // picked in this dialog, not yet copied
    QLabel* preview_ = nullptr;
    QLabel* problem_ = nullptr;
};

// 印章: the exempt-business stamp and the responsible person's seal.
class StampGroup final : public SettingsGroup {
  public:
    explicit StampGroup(const SettingsContext& context);
    void show_values(const SettingsValues& values) override;
    bool check() override;
    void take_values(SettingsValues& values) override;
    void saved(const SettingsValues& values) override;

  private:
    StampRow* exempt_ = nullptr;
    StampRow* owner_ = nullptr;
};

// 收據範本: the shipped template or the operator's own .docx. A template picked (or saved before)
// is opened with Docweave at once and the program's placeholders it lacks are listed beside it:
// a remark, not a fault, as a template may leave a line out on purpose. A template that is
// missing or cannot be opened is a fault.
class TemplateGroup final : public SettingsGroup {
  public:
    explicit TemplateGroup(const SettingsContext& context);
    void show_values(const SettingsValues& values) override;
    bool check() override;
    void take_values(SettingsValues& values) override;

  private:
    void show_value(const std::string& value);

    std::string value_;  // "" the shipped template
    QLineEdit* shown_ = nullptr;
    QLabel* problem_ = nullptr;
};

// 收據資料夾: empty for the folder each receipt request names ("C:/Kestrune/免用統一發票收據/", as
// mapped on this system), or a full folder path, typed or picked. A folder that does not exist
// yet is made with the first receipt; a file, or a folder that cannot be written, is a fault.
// Once saved, the folder chosen and the one before are known folders of the book
// (remember_known_folder); when the folder changed and the one before has a journal, the operator
// is asked whether to move its receipts and journal into the new one (folder_move.h), and told
// how it went.
class OutputGroup final : public SettingsGroup {
  public:
    explicit OutputGroup(const SettingsContext& context);
    void show_values(const SettingsValues& values) override;
    bool check() override;
    void take_values(SettingsValues& values) override;
    void saved(const SettingsValues& values) override;

  private:
    void offer_move(const std::filesystem::path& from, const std::filesystem::path& to);

    std::filesystem::path shown_;  // the folder receipts went to when the dialog opened
    QLineEdit* folder_ = nullptr;
    QLabel* problem_ = nullptr;
};

// 列印: 開立後列印 and the printer (PrintSettingsWidget); every choice it offers can be saved.
class PrintGroup final : public SettingsGroup {
  public:
    explicit PrintGroup(const SettingsContext& context);
    void show_values(const SettingsValues& values) override;
    bool check() override;
    void take_values(SettingsValues& values) override;

  private:
    PrintSettingsWidget* widget_ = nullptr;
};

}  // namespace kestrune::receipt
