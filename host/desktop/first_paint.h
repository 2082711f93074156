// The first paint of a program's window, as the moment to act on what the window does not need
// to appear: loading the parts that issue, print and notify receipts (window_parts.h) waits for
// it, and a start-up timing can be told of it.
//
// Thread rule: GUI thread, after the QApplication exists.
#pragma once

#include <functional>

class QObject;

namespace kestrune::receipt {

// Calls `then` once, from the GUI thread's event loop, in its first turn after the first paint
// event a widget of the application receives: the window's first picture has been drawn and
// handed to the window system by then. Nothing is called when no widget is painted before
// `context` is destroyed.
void after_first_paint(QObject& context, std::function<void()> then);

// Start-up timings (bench/window_start_bench.cpp): when the environment variable
// KESTRUNE_REPORT_FIRST_PAINT holds the number of a file descriptor open for writing (inherited
// from whoever started the program), writes the line "painted" to it after the first paint and
// closes it. Unset, or not a number: does nothing.
void report_first_paint_when_asked();

}  // namespace kestrune::receipt
