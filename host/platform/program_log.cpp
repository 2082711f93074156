/*
 * Marks each warning with the program's name and passes it to Snagbook.
 */
#include "host/platform/program_log.h"

#include "Snagbook/log.h"

namespace kestrune::receipt {

void log_warning(const std::string& message) {
    snagbook::log(snagbook::Level::warning, "kestrune-receipt: " + message);
}

}  // namespace kestrune::receipt
