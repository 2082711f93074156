#include "Snagbook/try_except_log.h"

#include <exception>
#include <stdexcept>

namespace snagbook {

std::function<void()> try_except_log(std::function<void()> callable) {
    if (!callable) {
        throw std::invalid_argument("try_except_log needs a callable");
    }
    return [callable = std::move(callable)]() noexcept {
        try {
            callable();
        } catch (const std::exception& error) {
            report_failure({}, error.what());
        } catch (...) {
            report_failure({}, "unknown failure (not a std::exception)");
        }
    };
}

}  // namespace snagbook
