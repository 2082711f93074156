// Named steps of a receipt where a test can stop the program, to signal or kill it at exactly
// that point instead of after a guessed delay.
//
// With KESTRUNE_PAUSE_AT=<step> in the environment, the program writes
// "kestrune-receipt: paused at <step>" to standard error when a receipt reaches that step and
// stops itself (SIGSTOP); it goes on when it receives SIGCONT. Without the variable a pause point
// does nothing. The steps of a receipt, in order:
//   "received"   the journal has the request and the names of its files; nothing written yet
//   "docx"       the .docx is written under its temporary name
//   "pdf"        the .pdf is written under its temporary name, neither file renamed yet
//   "committed"  both files have their final names; the "issued" line is not written yet
//   "move files"   (moving receipts to another folder, folder_move.h) a request's files are in
//                  the new folder; its journal lines are not yet
//   "move journal" its journal lines are in the new journal; its step is not yet marked done
//   "window"     (not a receipt step) the window session is about to open the window
//   "painted"    (not a receipt step) the receipt window has been painted; the parts that issue,
//                print and notify receipts (desktop/window_parts.h) are not loaded yet
//   "book"       (not a receipt step) the receipt book has read the journal and is shown
//   "reissue"    (not a receipt step) `--reissue` found the request issuable and is about to
//                issue it; the output folder is not held yet
#pragma once

#include <string_view>

namespace kestrune::receipt {

void pause_point(std::string_view step);

}  // namespace kestrune::receipt
