/*
 * Passes the print settings between the settings values and one PrintSettingsWidget, which starts
 * from a default PrintSettings until show_values fills it; check refuses nothing, so this group
 * never holds up a save.
 */
#include <QVBoxLayout>

#include "host/print/print_settings_widget.h"
#include "host/settings/settings_groups.h"

namespace kestrune::receipt {

PrintGroup::PrintGroup(const SettingsContext& context) : SettingsGroup("列印", context) {
    setObjectName("列印");
    auto* layout = new QVBoxLayout(this);
    widget_ = new PrintSettingsWidget(PrintSettings{}, this);
    layout->addWidget(widget_);
}

void PrintGroup::show_values(const SettingsValues& values) {
    widget_->show_settings(values.print);
}

bool PrintGroup::check() {
    return true;
}

void PrintGroup::take_values(SettingsValues& values) {
    values.print = widget_->settings();
}

}  // namespace kestrune::receipt
