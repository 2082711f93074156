// The receipt program started without arguments: the receipt window, with only what its first
// paint needs loaded and done before it: Qt, the window module, the settings file's seller check
// and the one-window claim (one_window.h). The parts that issue, print and notify receipts
// (window_parts.h, with the office converter, CUPS and D-Bus connections) are made in the event
// loop's first turn after the window's first paint, or by the first receipt if that comes sooner;
// 賣方設定 on a first start comes from the parts module too.
//
// Thread rule: the main thread.
#pragma once

#include <filesystem>

#include "host/desktop/window_parts.h"
#include "model/gui_entry.h"

namespace kestrune::receipt {

// Whether a display is there (DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM set). Without one, says
// on standard error that `needs_it` needs a desktop and how to issue a receipt without a window.
bool has_display(const char* needs_it);

// The window `gui` with `parts`: first, when the seller has not been set up
// (needs_seller_setup(settings_file)), 賣方設定; closed without saving, no window opens and this
// returns false. Then the window session (run_window_session), every receipt issued through
// `parts`, which are prepared after the window's first paint. Returns true once the window has
// closed and its receipts are done. Throws what run_window_session and set_up_seller throw.
// REQUIRES: a QApplication exists.
bool run_receipt_window(channels::GuiEntry gui, const std::filesystem::path& settings_file,
                        WindowParts& parts);

// Everything of a start without arguments, from the QApplication to the window's end, with the
// parts from the module beside the program. Exit status: 0 the window was closed (or 賣方設定
// closed without saving, or the window of another start was raised); 1 no display, another start
// that does not answer, or a failure (the reason on standard error).
int start_receipt_window(int& argc, char** argv);

}  // namespace kestrune::receipt
