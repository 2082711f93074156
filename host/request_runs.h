// kestrune-receipt without a window: receipts from request files or from JSON lines on standard
// input, each request in the form of receipt/request_json.h, all issued by one ReceiptIssuer (so
// one warm office serves them all), one after the other, in the order given; each issued receipt is
// printed when the settings say so (開立後列印, `printer`), which never changes its outcome.
//
// The program calls these only once a seller is saved; before that it refuses every way of
// issuing without a window with exit status 2 (receipt/seller_required.h).
//
// A request without items (empty "品名", "數量" and "單件價格") is not a request here, so no
// receipt of NT$0 is issued by mistake, unless it says "allow_empty": true (request_json.h).
//
// A request file given as "-" is read from standard input, to its end.
//
// One request, `--request FILE`: prints the receipt's two files, the .docx then the .pdf, one per
// line. Exit status 0 issued; 1 not issued (the reason on stderr; the journal has it); 2 the file
// cannot be read or is not a request (the message names the key at fault; nothing is written,
// not even a journal line); 128 + the signal's number when a stop signal came before the receipt
// began.
//
// Several requests, `--request FILE FILE...` or `--requests -` (one request per line on standard
// input; blank lines are passed over): every request gets one outcome line on stdout, a JSON
// object naming the request by its file ("request") or its line number ("line"):
//
//   {"request":"a.json","event":"issued","docx":"/…/20250104-001-王小明.docx","pdf":"/…/….pdf"}
//   {"line":2,"event":"failed","reason":"the receipt template … does not exist"}
//   {"line":3,"event":"refused","reason":"\"數量\": item 1 is not a whole number (\"2.5\")"}
//
// "issued" and "failed" requests are in the journal of their output folder as well (received,
// then the outcome); a "refused" request (a file that cannot be read, a line that is not JSON or
// not a request) is refused before anything is written, as with one request, and has its line on
// stdout and its message on stderr only. A request that fails does not stop the others. When
// stderr is a terminal, a progress line there tells how far the run is ("kestrune-receipt: 3
// requests done, 1 not issued"), redrawn after each outcome; it is cleared with the erase-line
// sequence, or with spaces under TERM=dumb (or no TERM), which gets no control sequence at all.
// Exit status: 0 every request was issued; 1 at least one was not (its line says why); 2 bad
// arguments; 128 + the signal's number when a stop signal (SIGTERM, SIGINT, SIGHUP) ended the run
// early: the receipt in hand is finished and has its outcome line, the requests after it are not
// begun and have none.
#pragma once

#include <filesystem>
#include <istream>
#include <vector>

#include "host/platform/stop_signals.h"
#include "host/print/receipt_printer.h"
#include "host/receipt/receipt_issuer.h"

namespace kestrune::receipt {

// Issues the receipt of one request file; the exit status above.
int issue_request_file(const std::filesystem::path& file, ReceiptIssuer& issuer,
                       ReceiptPrinter& printer, const StopSignals& stop);

// Issues the receipts of several request files in order; the exit status above.
int issue_request_files(const std::vector<std::filesystem::path>& files, ReceiptIssuer& issuer,
                        ReceiptPrinter& printer, const StopSignals& stop);

// Issues the receipts of the requests read from standard input (descriptor 0), one per line,
// until its end or a stop signal (also while it waits for the next line); the exit status above.
int issue_request_lines(ReceiptIssuer& issuer, ReceiptPrinter& printer, const StopSignals& stop);

}  // namespace kestrune::receipt
