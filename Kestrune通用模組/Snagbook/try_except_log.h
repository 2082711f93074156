// Snagbook: the logging wrapper of the shared package.
//
// try_except_log wraps a callable without arguments. A failure (any exception) that escapes the
// wrapped callable is reported with its text (report_failure in Snagbook/log.h: the console and
// the rotating log file, with the local time); it does not propagate, so a wrapped timer
// callback or button handler never ends the program. The wrapped callable returns normally in
// every case.
//
// Thread rule: the wrapper may run on any thread; writing to the log is serialised.
#pragma once

#include <functional>

#include "Snagbook/log.h"

namespace snagbook {

// Returns the callable to use in place of `callable`. REQUIRES: `callable` holds a target.
std::function<void()> try_except_log(std::function<void()> callable);

}  // namespace snagbook
