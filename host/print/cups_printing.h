// Printing a PDF through CUPS (libcups): the one place that speaks to the print system.
//
// The print server is the one libcups finds: $CUPS_SERVER (a host name, or the path of a local
// socket), else the user's and the system's client.conf, else the local scheduler. The default
// printer is the user's (lpoptions, $LPDEST, $PRINTER), else the server's.
//
// Thread rule: any thread; libcups keeps one connection per thread.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace kestrune::receipt {

// A printer or class of printers the print server offers.
struct PrinterDestination {
    std::string name;         // what print_pdf() takes, e.g. "櫃檯"
    std::string description;  // the server's description ("printer-info"); may be empty
    bool is_default = false;
    bool operator==(const PrinterDestination&) const = default;
};

// The destinations the print server offers, by name. Empty when there are none or no server
// answers; never throws.
std::vector<PrinterDestination> printer_destinations();

// A print the server did not take; what() names the printer and the reason.
class PrintError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct PrintJob {
    std::string printer;  // the destination that took the job (the default printer's own name)
    int job = 0;          // the server's job id
};

// Prints `pdf` on `printer` (empty: the default printer) on A5 paper, landscape
// (media iso_a5_148x210mm, orientation-requested landscape), one copy, as a job named `title`.
// Returns once the server has taken the job. Throws PrintError when `pdf` is not a file, when
// the printer does not exist
// (or no default printer is set), is stopped or does not accept jobs (a stopped queue would hold
// the job without printing it), when the server cannot be reached, or when it refuses the job.
PrintJob print_pdf(const std::string& printer, const std::filesystem::path& pdf,
                   const std::string& title);

}  // namespace kestrune::receipt
