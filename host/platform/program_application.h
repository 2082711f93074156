// The receipt program's QApplication, as each of its windows (the receipt window, 賣方設定, 收據簿)
// needs one: a stop signal (stop_signals.h) closes its windows as if the operator closed them, so
// what they have in hand is finished first, and Qt's own texts speak Traditional Chinese.
//
// Thread rule: the main thread, one at a time.
#pragma once

#include <QApplication>

#include "host/platform/program_log.h"
#include "host/platform/stop_signals.h"

namespace kestrune::receipt {

class ProgramApplication {
  public:
    // `warn` hears why Qt's translations could not be loaded (the program goes on in English).
    // Throws std::system_error when the stop signals cannot be watched.
    ProgramApplication(int& argc, char** argv, const Warn& warn);
    ProgramApplication(const ProgramApplication&) = delete;
    ProgramApplication& operator=(const ProgramApplication&) = delete;

  private:
    QApplication application_;
    StopSignals stop_;
};

}  // namespace kestrune::receipt
