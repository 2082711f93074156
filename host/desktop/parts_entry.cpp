// The C entries of the module kestrune-receipt-parts.so (window_parts.h says what each gives).
// The program's verbs, kestrune_receipt_commands, are in host/main.cpp.
#include <QCoreApplication>
#include <QThread>
#include <memory>

#include "host/desktop/desktop_session.h"
#include "host/desktop/window_parts.h"
#include "host/desktop/window_receipts.h"
#include "host/receipt/folder_move.h"

namespace kestrune::receipt {
namespace {

DesktopSetup setup_of(const PartsContext& context) {
    DesktopSetup setup;
    setup.settings_file = context.settings_file;
    setup.resource_folder = context.resource_folder;
    setup.warn = context.warn;
    if (context.chooser) {
        setup.chooser = context.chooser;
    }
    if (context.open_file) {
        setup.open_file = context.open_file;
    }
    return setup;
}

class DesktopReceipts final : public WindowIssuer {
  public:
    explicit DesktopReceipts(const DesktopSetup& setup)
        : notifier_(setup.warn, setup.open_file),
          receipts_(setup.settings_file, setup.resource_folder, setup.warn, notifier_) {
        // The notification service's answers (the action 開啟) arrive through the GUI thread's
        // event loop, whichever thread made the notifier.
        QThread* const gui_thread = QCoreApplication::instance()->thread();
        if (QThread::currentThread() != gui_thread) {
            notifier_.moveToThread(gui_thread);
        }
    }

    channels::ReceiptOutcome issue(const channels::ReceiptRequest& request) override {
        return receipts_.issue(request);
    }

  private:
    ReceiptNotifier notifier_;
    WindowReceipts receipts_;
};

}  // namespace
}  // namespace kestrune::receipt

using kestrune::receipt::PartsContext;

extern "C" __attribute__((visibility("default"))) bool kestrune_receipt_set_up_seller(
    const PartsContext* context) {
    return kestrune::receipt::run_settings_dialog(kestrune::receipt::setup_of(*context));
}

extern "C" __attribute__((visibility("default"))) kestrune::receipt::WindowIssuer*
kestrune_receipt_window_issuer(const PartsContext* context) {
    using namespace kestrune::receipt;
    const DesktopSetup setup = setup_of(*context);
    // A move of the receipts to another folder that was cut short is finished before the first
    // receipt of this window is written.
    finish_folder_moves(
        load_settings(setup.settings_file, setup.resource_folder, [](const std::string&) {}),
        setup.warn);
    return new DesktopReceipts(setup);
}
