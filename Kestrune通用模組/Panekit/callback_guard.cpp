/*
 * Runs a handler and turns what it throws into a report, because an exception leaving a noexcept
 * function would terminate the program.
 */
#include "Panekit/callback_guard.h"

#include <exception>
#include <string>

#include "Snagbook/log.h"

namespace panekit {

void run_callback(const std::function<void()>& handler, std::string_view role) noexcept {
    if (!handler) {
        return;
    }
    // Deferred in a lambda so a successful call builds no text.
    const auto where = [role] { return "Exception in " + std::string(role) + " callback"; };
    try {
        handler();
    } catch (const std::exception& error) {
        snagbook::report_failure(where(), error.what());
    } catch (...) {
        snagbook::report_failure(where(), "unknown failure");
    }
}

}  // namespace panekit
