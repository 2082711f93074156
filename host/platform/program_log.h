// The receipt program's log: one for the whole process.
//
// The program's warnings (a settings value that cannot be used, a journal that cannot be written,
// what the Docweave engine tells) go to the one log of the process, Snagbook's (Snagbook/log.h):
// each as one line on stderr and in the rotating log file kestrune.log, which the window module
// the program loads writes too. A program started from the desktop menu has no terminal; the
// log file keeps its warnings.
//
// Thread rule: any thread (the receipt worker warns from its own).
#pragma once

#include <functional>
#include <string>

namespace kestrune::receipt {

// Where a part of the program tells what is worth telling but stops nothing (a settings value
// that falls back, a journal line that cannot be written, a damaged book line). The program
// passes log_warning; tests pass a recorder. Called on the thread that warns.
using Warn = std::function<void(const std::string& message)>;

// Logs "kestrune-receipt: " + `message` at level warning. Fits Warn.
void log_warning(const std::string& message);

}  // namespace kestrune::receipt
