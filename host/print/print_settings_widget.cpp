/*
 * Shows the print settings and keeps the choice of printer across reloads of the list. Each entry
 * carries the printer's name as item data, empty for the system default, and settings() reads that
 * data, never the label. Both show_settings() and the refresh button go through
 * refresh_printers(), which asks CUPS each time on the calling thread.
 */
#include "host/print/print_settings_widget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>

#include "host/print/cups_printing.h"

namespace kestrune::receipt {

PrintSettingsWidget::PrintSettingsWidget(const PrintSettings& settings, QWidget* parent)
    : QWidget(parent), after_issue_(new QCheckBox("開立後列印")), printer_(new QComboBox) {
    setObjectName("print_settings");
    after_issue_->setObjectName("after_issue");
    after_issue_->setToolTip("每開立一張收據，就以 A5 橫向列印一份");
    printer_->setObjectName("printer");
    printer_->setMinimumContentsLength(24);
    auto* refresh = new QPushButton("重新整理");
    refresh->setObjectName("refresh_printers");

    auto* printer_row = new QHBoxLayout;
    printer_row->addWidget(printer_, 1);
    printer_row->addWidget(refresh);
    auto* layout = new QFormLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addRow(after_issue_);
    layout->addRow("印表機", printer_row);

    show_settings(settings);
    connect(refresh, &QPushButton::clicked, this, &PrintSettingsWidget::refresh_printers);
}

void PrintSettingsWidget::show_settings(const PrintSettings& settings) {
    after_issue_->setChecked(settings.after_issue);
    printer_->clear();
    // A temporary entry holding the saved name: as the first item in an empty list it becomes
    // current, so refresh_printers() takes it as the printer chosen.
    printer_->addItem(QString(), QString::fromStdString(settings.printer));
    refresh_printers();
}

PrintSettings PrintSettingsWidget::settings() const {
    return {after_issue_->isChecked(), printer_->currentData().toString().toStdString()};
}

void PrintSettingsWidget::refresh_printers() {
    // Must be read before clear(), which drops the item data.
    const QString chosen = printer_->currentData().toString();
    printer_->clear();
    QString default_name;
    const std::vector<PrinterDestination> destinations = printer_destinations();
    for (const PrinterDestination& destination : destinations) {
        if (destination.is_default) {
            default_name = QString::fromStdString(destination.name);
        }
    }
    printer_->addItem(
        default_name.isEmpty() ? "系統預設印表機" : "系統預設印表機（" + default_name + "）",
        QString());
    for (const PrinterDestination& destination : destinations) {
        const QString name = QString::fromStdString(destination.name);
        const QString description = QString::fromStdString(destination.description);
        printer_->addItem(
            description.isEmpty() || description == name ? name : name + " — " + description, name);
    }
    // An empty choice matches the default's entry added first. A saved "櫃檯" that CUPS doesn't list
    // gives -1, so it is added at the end and selected, and settings() still returns "櫃檯".
    int index = printer_->findData(chosen);
    if (index < 0) {
        printer_->addItem(chosen + "（目前找不到）", chosen);
        index = printer_->count() - 1;
    }
    printer_->setCurrentIndex(index);
}

}  // namespace kestrune::receipt
