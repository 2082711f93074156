// The receipt program's parts that the receipt window does not need in order to appear, kept in
// a module of their own, kestrune-receipt-parts.so (libexec/kestrune/, platform/install_layout.h):
// issuing, printing and notifying the window's receipts, 賣方設定, and the command-line verbs
// (host/main.cpp). Their libraries (the office converter and Docweave, CUPS with its TLS and
// Kerberos, the book's PDF and spreadsheet libraries, libarchive) come with the module, so a
// start without arguments loads none of them before the window is on screen (window_start.h).
//
// The module's C entries (parts_entry.cpp), looked up by these names:
//   kCommandsEntry      int (int argc, char** argv): the whole program (host/main.cpp)
//   kSetUpSellerEntry   bool (const PartsContext*): 賣方設定 for a first start; whether saved
//   kWindowIssuerEntry  WindowIssuer* (const PartsContext*): the window's receipts, new and owned
//                       by the caller; its notifier lives on the application's thread whichever
//                       thread makes it
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>

#include "host/platform/program_log.h"
#include "model/channels.h"

namespace kestrune::receipt {

class SettingsChooser;

inline constexpr const char* kCommandsEntry = "kestrune_receipt_commands";
inline constexpr const char* kSetUpSellerEntry = "kestrune_receipt_set_up_seller";
inline constexpr const char* kWindowIssuerEntry = "kestrune_receipt_window_issuer";

struct PartsContext {
    std::filesystem::path settings_file;
    std::filesystem::path resource_folder;  // the shipped template and sample stamps
    Warn warn;
    // 賣方設定's file chooser; null: the desktop's file dialog (FileDialogChooser).
    std::shared_ptr<SettingsChooser> chooser;
    // Opens a receipt's PDF for a notification's action 開啟; empty: the desktop's viewer.
    std::function<void(const std::filesystem::path&)> open_file;
};

// The window's receipts: WindowReceipts with its ReceiptNotifier.
class WindowIssuer {
  public:
    virtual ~WindowIssuer() = default;
    // Never throws: a receipt not issued is an outcome (WindowReceipts::issue).
    virtual channels::ReceiptOutcome issue(const channels::ReceiptRequest& request) = 0;
};

// The parts as the window's start uses them, made on first use.
//
// Thread rule: set_up_seller on the GUI thread; prepare on any thread (the first caller makes the
// issuer, a concurrent one waits for it); issue on one thread at a time (the receipt worker's).
class WindowParts {
  public:
    struct Makers {
        std::function<bool()> set_up_seller;                    // 賣方設定: whether saved
        std::function<std::unique_ptr<WindowIssuer>()> issuer;  // may throw
    };

    // `warn` hears, once, why the issuer could not be made.
    WindowParts(Makers makers, Warn warn);
    ~WindowParts();
    WindowParts(const WindowParts&) = delete;
    WindowParts& operator=(const WindowParts&) = delete;

    // Shows 賣方設定 until the operator saves or closes it; returns whether the settings were
    // saved. Throws what the maker throws (e.g. a module that cannot be loaded).
    bool set_up_seller();

    // Makes the window's receipts unless made (and with them the notifier's session bus
    // connection). A failure is reported through warn, once; every receipt then fails (issue).
    void prepare();

    // prepare(), then issues `request`. Without an issuer the receipt is not issued (nor
    // journalled: the parts that write the journal are missing), and the outcome says so with the
    // reason for FailureKind::other. Never throws.
    channels::ReceiptOutcome issue(const channels::ReceiptRequest& request);

  private:
    Makers makers_;
    Warn warn_;
    std::once_flag prepared_;
    std::unique_ptr<WindowIssuer> issuer_;  // null until prepared, and when making it failed
};

// The makers of the module file `module`, which is loaded when one is first called (module_entry,
// common/loadable_module.h; a file that cannot be loaded throws std::runtime_error naming it).
WindowParts::Makers module_makers(std::filesystem::path module, PartsContext context);

// The receipt program started with arguments: loads the module next to `program` and runs its
// kCommandsEntry. 1 when the module cannot be loaded (the reason on standard error).
int run_program_commands(const std::filesystem::path& program, int argc, char** argv);

}  // namespace kestrune::receipt
