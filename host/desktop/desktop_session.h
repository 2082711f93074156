// The receipt program on the desktop: the seller settings dialog, on its own
// (kestrune-receipt --settings, the menu entry's action 賣方設定) and before the first window
// (window_parts.h, parts_entry.cpp).
//
// Thread rule: the GUI thread, with a QApplication (REQUIRES).
#pragma once

#include <filesystem>
#include <memory>

#include "host/desktop/notifier.h"
#include "host/platform/program_log.h"
#include "host/settings/settings_dialog.h"

namespace kestrune::receipt {

struct DesktopSetup {
    std::filesystem::path settings_file;    // settings_file_path()
    std::filesystem::path resource_folder;  // the shipped template and sample stamps
    Warn warn;
    std::shared_ptr<SettingsChooser> chooser = std::make_shared<FileDialogChooser>();
    ReceiptNotifier::OpenFile open_file = ReceiptNotifier::open_with_desktop;
};

// The setup of the installed (or built) program whose file is `program`.
DesktopSetup desktop_setup(const std::filesystem::path& program, Warn warn);

// Shows 賣方設定 (a first start when the seller has not been set up yet) until the operator saves
// or closes it; returns whether the settings were saved.
bool run_settings_dialog(const DesktopSetup& setup);

}  // namespace kestrune::receipt
