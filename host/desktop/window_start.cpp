/*
 * Takes a start without arguments from the display check to an exit status. start_receipt_window
 * settles what can end the start early, the display and the one-window claim, before it loads the
 * window module. It then passes the module's entry and the parts to run_receipt_window, which asks
 * for missing seller details and runs the session. One parts object serves the seller setup, the
 * preparation after the first paint and the issuing of receipts.
 */
#include "host/desktop/window_start.h"

#include <QObject>
#include <cstdlib>
#include <iostream>

#include "host/desktop/first_paint.h"
#include "host/desktop/one_window.h"
#include "host/desktop/window_module.h"
#include "host/desktop/window_session.h"
#include "host/platform/install_layout.h"
#include "host/platform/pause_points.h"
#include "host/platform/program_application.h"
#include "host/receipt/receipt_settings.h"

namespace kestrune::receipt {

namespace fs = std::filesystem;

bool has_display(const char* needs_it) {
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* value = std::getenv(variable);
        // A variable set to nothing counts as unset, and no connection is tried:
        // QT_QPA_PLATFORM=offscreen alone passes.
        if (value != nullptr && *value != '\0') {
            return true;
        }
    }
    std::cerr << "kestrune-receipt: no display found (DISPLAY and WAYLAND_DISPLAY are unset); "
              << needs_it << " needs a desktop.\n"
              << "kestrune-receipt: to issue one receipt without a window: kestrune-receipt "
                 "--request FILE.json"
              << std::endl;
    return false;
}

bool run_receipt_window(channels::GuiEntry gui, const fs::path& settings_file, WindowParts& parts) {
    // set_up_seller is called only when the details are missing; otherwise parts stays untouched
    // until the first paint or the first receipt.
    if (needs_seller_setup(settings_file) && !parts.set_up_seller()) {
        return false;
    }
    {
        QObject session;  // drops the preparation when no paint came before the window closed
        // Capturing parts by reference holds because the caller owns it and session ends with this
        // block, before parts can go.
        after_first_paint(session, [&parts] {
            pause_point("painted");
            parts.prepare();
        });
        // Installed last, so it hears of the paint first (Qt asks the latest event filter first):
        // a timing sees the window on screen before the parts are made.
        report_first_paint_when_asked();
        run_window_session(gui, [&parts](const channels::ReceiptRequest& request) {
            return parts.issue(request);
        });
    }
    return true;
}

int start_receipt_window(int& argc, char** argv) {
    const Warn warn = log_warning;  // stderr and the log file (host/platform/program_log.h)
    if (!has_display("the receipt window")) {
        return 1;
    }
    try {
        const fs::path program = program_file();
        const fs::path settings_file = settings_file_path();
        write_settings_if_missing(settings_file, warn);
        // The window module uses the program's application object.
        const ProgramApplication application(argc, argv, warn);
        // Lives until the try block ends, so it outlasts parts and the whole window session.
        OneWindow one_window(settings_file, warn);
        switch (one_window.claim()) {
            case OneWindow::Claim::ours:
                break;
            case OneWindow::Claim::raised_elsewhere:
                std::cerr << "kestrune-receipt: the receipt window is already open; it was brought "
                             "to the front"
                          << std::endl;
                return 0;
            case OneWindow::Claim::silent_elsewhere:
                std::cerr << "kestrune-receipt: the receipt window is already open in another "
                             "start, which does not answer; close that window (or end that "
                             "program) and start again"
                          << std::endl;
                return 1;
        }
        const auto gui = load_window_module(window_module_path(program));
        pause_point("window");
        WindowParts parts(
            module_makers(parts_module_path(program),
                          {settings_file, resource_folder(program), warn, nullptr, {}}),
            warn);
        // Closing without saving is not a failure: after the message, control runs on to the final
        // return of 0.
        if (!run_receipt_window(gui, settings_file, parts)) {
            std::cerr << "kestrune-receipt: 賣方設定 was closed without saving; the receipt window "
                         "opens once the seller's details are saved"
                      << std::endl;
        }
    } catch (const std::exception& failure) {
        // By now the stack is unwound: parts, one_window and application, as far as they were
        // made, are already destroyed.
        std::cerr << "kestrune-receipt: " << failure.what() << std::endl;
        return 1;
    }
    return 0;
}

}  // namespace kestrune::receipt
