// 開立後列印 and the printer, as one widget a settings dialog embeds (the receipt book's 列印設定
// uses it too): a check box "開立後列印" (object name "after_issue"), a list of printers
// ("printer") and a button that reads the printers again ("refresh_printers").
//
// The list offers "系統預設印表機" (the system's default printer, saved as an empty name) and
// every printer CUPS offers now (cups_printing.h), by name with its description. A saved printer
// that CUPS does not offer now (unplugged, removed) stays in the list, marked "（目前找不到）",
// so that opening and closing the dialog never changes the choice by itself.
//
// The widget only shows and edits; the dialog saves settings() (save_print_settings).
// Thread rule: the GUI thread.
#pragma once

#include <QWidget>

#include "host/receipt/receipt_settings.h"

class QCheckBox;
class QComboBox;

namespace kestrune::receipt {

class PrintSettingsWidget : public QWidget {
  public:
    explicit PrintSettingsWidget(const PrintSettings& settings, QWidget* parent = nullptr);

    // Shows `settings` (the printer chosen kept in the list as described above).
    void show_settings(const PrintSettings& settings);

    // The settings as the widget shows them now.
    PrintSettings settings() const;

    // Reads CUPS's printers again, keeping the printer chosen.
    void refresh_printers();

  private:
    QCheckBox* after_issue_;
    QComboBox* printer_;
};

}  // namespace kestrune::receipt
