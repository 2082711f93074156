#include "Panekit/callback_guard.h"

#include <exception>
#include <iostream>

namespace panekit {

void run_callback(const std::function<void()>& handler, std::string_view role) noexcept {
    if (!handler) {
        return;
    }
    try {
        handler();
    } catch (const std::exception& error) {
        std::cerr << "Exception in " << role << " callback: " << error.what() << std::endl;
    } catch (...) {
        std::cerr << "Exception in " << role << " callback: unknown failure" << std::endl;
    }
}

}  // namespace panekit
