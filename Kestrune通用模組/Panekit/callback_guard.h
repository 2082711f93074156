// The kit's handler for failures in callbacks. Qt cannot carry an exception through its event
// loop, so every handler the kit calls for a click, a toggle or a timer runs through here: a
// failure ends that handler, is reported ("Exception in <role> callback: " + what it says) by
// snagbook::report_failure, on the console and in the log file, and the window keeps running.
#pragma once

#include <functional>
#include <string_view>

namespace panekit {

// Runs `handler` (if it holds a callable). `role` names the callback in the console text.
void run_callback(const std::function<void()>& handler, std::string_view role) noexcept;

}  // namespace panekit
