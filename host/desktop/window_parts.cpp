/*
 * Defers work to a separately loaded module, finding its C entries by name and casting them to the
 * signatures written here. Makers bound to a module path do the lookup when called, and the object
 * holding them keeps the issuer they produce. Command-line runs go straight from lookup to call.
 */
#include "host/desktop/window_parts.h"

#include <exception>
#include <iostream>
#include <string>
#include <utility>

#include "common/loadable_module.h"
#include "host/platform/install_layout.h"
#include "host/receipt/failure.h"

namespace kestrune::receipt {

WindowParts::WindowParts(Makers makers, Warn warn)
    : makers_(std::move(makers)), warn_(std::move(warn)) {}

WindowParts::~WindowParts() = default;

bool WindowParts::set_up_seller() {
    return makers_.set_up_seller();
}

void WindowParts::prepare() {
    // The catch sits inside the callable, so a failed attempt counts as done and is not repeated.
    // An exception leaving it would keep the flag unset, and the next call would try again.
    std::call_once(prepared_, [this] {
        try {
            issuer_ = makers_.issuer();
        } catch (const std::exception& failure) {
            warn_(std::string("receipts cannot be issued from this window: ") + failure.what());
        }
    });
}

channels::ReceiptOutcome WindowParts::issue(const channels::ReceiptRequest& request) {
    prepare();
    if (!issuer_) {
        // What the window reads of a receipt not issued (receipt_outcome.h).
        channels::ReceiptOutcome outcome;
        outcome.set("結果", std::string(channels::kOutcomeNotIssued));
        outcome.set("原因", failure_text(FailureKind::other));
        return outcome;
    }
    return issuer_->issue(request);
}

WindowParts::Makers module_makers(std::filesystem::path module, PartsContext context) {
    // Both makers share this context, so the raw pointer given to the module stays valid while
    // either exists. WindowParts declares makers_ before issuer_, so the issuer is destroyed
    // first.
    auto shared = std::make_shared<const PartsContext>(std::move(context));
    WindowParts::Makers makers;
    makers.set_up_seller = [module, shared] {
        using SetUpSeller = bool (*)(const PartsContext*);
        return reinterpret_cast<SetUpSeller>(module_entry(module, kSetUpSellerEntry))(shared.get());
    };
    makers.issuer = [module, shared] {
        using MakeIssuer = WindowIssuer* (*)(const PartsContext*);
        return std::unique_ptr<WindowIssuer>(
            reinterpret_cast<MakeIssuer>(module_entry(module, kWindowIssuerEntry))(shared.get()));
    };
    return makers;
}

int run_program_commands(const std::filesystem::path& program, int argc, char** argv) {
    using Commands = int (*)(int, char**);
    Commands commands = nullptr;
    // Only the lookup is guarded: what the commands themselves throw is not turned into 1.
    try {
        commands =
            reinterpret_cast<Commands>(module_entry(parts_module_path(program), kCommandsEntry));
    } catch (const std::exception& failure) {
        std::cerr << "kestrune-receipt: " << failure.what() << std::endl;
        return 1;
    }
    return commands(argc, argv);
}

}  // namespace kestrune::receipt
