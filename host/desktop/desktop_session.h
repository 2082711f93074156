// The receipt program on the desktop: the seller settings dialog on its own
// (kestrune-receipt --settings, the menu entry's action 賣方設定), and the receipt window with
// everything around it (kestrune-receipt without arguments).
//
// Thread rule: the GUI thread, with a QApplication (REQUIRES).
#pragma once

#include <filesystem>
#include <memory>

#include "host/desktop/notifier.h"
#include "host/platform/program_log.h"
#include "host/settings/settings_dialog.h"
#include "model/gui_entry.h"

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

// The receipt window `gui` with its session: first, when the seller has not been set up
// (needs_seller_setup), 賣方設定; closed without saving, no window opens and this returns false.
// Then the window session (run_window_session): every receipt issued with the settings the file
// holds at that moment, its outcome sent as a desktop notification and put on the window's
// "receipt_outcome" queue (WindowReceipts). Returns
// true once the window has closed and its receipts are done. Throws what run_window_session
// throws.
bool run_desktop_window(channels::GuiEntry gui, const DesktopSetup& setup);

}  // namespace kestrune::receipt
