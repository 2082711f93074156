// A print server of the test's own: cupsd started unprivileged in a scratch folder, listening only
// on a socket there, with its own cupsd.conf and cups-files.conf, and three file-backed printers
// (FileDevice Yes; each prints into a PDF file in the scratch folder):
//
//   "收據印表機"  idle, accepting, the server's default    -> printed_file("收據印表機")
//   "stopped"     stopped (paused by its operator)
//   "rejecting"   idle but not accepting jobs
//
// The printers take PDF and pass it through the server's pdftopdf filter, so what reaches the
// file is the PDF as a real printer would get it (page size and orientation applied).
//
// Thread rule: one test at a time; the server is stopped (SIGTERM, then waited for) when the
// object dies.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "common/testing/test_support.h"

namespace kestrune::receipt::testing {

class PrivateCups {
  public:
    static constexpr const char* kPrinter = "收據印表機";

    // Starts the server and waits until it answers. Throws std::runtime_error with the server's
    // log when it does not start.
    PrivateCups();
    ~PrivateCups();
    PrivateCups(const PrivateCups&) = delete;
    PrivateCups& operator=(const PrivateCups&) = delete;

    // What CUPS_SERVER must say to reach the server.
    const std::filesystem::path& socket() const { return socket_; }
    // "CUPS_SERVER=<socket>", for a program's environment.
    std::string environment() const { return "CUPS_SERVER=" + socket_.string(); }
    // The file `printer` prints into.
    std::filesystem::path printed_file(const std::string& printer) const;
    // Waits until `printer` has printed a job into its file and returns the file's text
    // (pdftotext); throws when nothing arrives within a minute (the server's log in the message).
    std::string wait_for_print(const std::string& printer) const;
    // Removes what the printers printed so far.
    void clear_printed() const;

  private:
    std::string log() const;

    kestrune::testing::ScratchFolder folder_{"kestrune-cups"};
    std::filesystem::path socket_;
    std::unique_ptr<kestrune::testing::BackgroundProgram> server_;
};

// The test program's server, started on first use, which also points this process's CUPS_SERVER
// at it (before any print call, since libcups reads it once per thread). Stopped at exit.
PrivateCups& private_cups();

}  // namespace kestrune::receipt::testing
