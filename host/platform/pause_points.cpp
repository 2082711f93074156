/*
 * Checks the environment afresh at each call and compares the whole name. The line goes out
 * unbuffered before the stop, so a waiting test can read it.
 */
#include "host/platform/pause_points.h"

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace kestrune::receipt {

void pause_point(std::string_view step) {
    const char* wanted = std::getenv("KESTRUNE_PAUSE_AT");
    if (wanted == nullptr || step != wanted) {
        return;
    }
    const std::string line = "kestrune-receipt: paused at " + std::string(step) + "\n";
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line.data(), line.size());
    ::raise(SIGSTOP);
}

}  // namespace kestrune::receipt
