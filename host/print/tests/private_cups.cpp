/*
 * Writes a full cupsd configuration into a scratch folder, starts the daemon on it and polls until
 * it answers. The files must be complete before the start, because cupsd reads them then. One
 * table of printers and output files drives the configuration, the lookup of printed files and
 * their removal, so the three stay in step. Server state is asked through lpstat, with CUPS_SERVER
 * set for that child process. A single shared instance serves the whole test program.
 */
#include "host/print/tests/private_cups.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <map>
#include <stdexcept>
#include <thread>

namespace kestrune::receipt::testing {

namespace {

namespace fs = std::filesystem;
using kestrune::testing::run_program;
using kestrune::testing::write_file;

// Each printer prints into a file of its own (ASCII names: the device URI is a file: URI).
const std::map<std::string, std::string> kPrinterFiles = {
    {PrivateCups::kPrinter, "receipt.pdf"},
    {"stopped", "stopped.pdf"},
    {"rejecting", "rejecting.pdf"},
};

// A PDF printer: pdftopdf makes the job's PDF for the paper and orientation asked for, and the
// device gets that PDF ("-": no further filter).
constexpr const char* kPpd = R"ppd(*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "RECEIPT.PPD"
*Manufacturer: "Kestrune"
*Product: "(Receipt test printer)"
*ModelName: "Receipt test printer"
*ShortNickName: "Receipt test printer"
*NickName: "Receipt test printer"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: False
*DefaultColorSpace: Gray
*FileSystem: False
*Throughput: "1"
*LandscapeOrientation: Plus90
*TTRasterizer: Type42
*cupsFilter2: "application/vnd.cups-pdf application/pdf 0 -"
*OpenUI *PageSize/Media Size: PickOne
*OrderDependency: 10 AnySetup *PageSize
*DefaultPageSize: A4
*PageSize A4/A4: "<</PageSize[595 842]>>setpagedevice"
*PageSize A5/A5: "<</PageSize[420 595]>>setpagedevice"
*CloseUI: *PageSize
*OpenUI *PageRegion: PickOne
*OrderDependency: 10 AnySetup *PageRegion
*DefaultPageRegion: A4
*PageRegion A4/A4: "<</PageSize[595 842]>>setpagedevice"
*PageRegion A5/A5: "<</PageSize[420 595]>>setpagedevice"
*CloseUI: *PageRegion
*DefaultImageableArea: A4
*ImageableArea A4/A4: "0 0 595 842"
*ImageableArea A5/A5: "0 0 420 595"
*DefaultPaperDimension: A4
*PaperDimension A4/A4: "595 842"
*PaperDimension A5/A5: "420 595"
)ppd";

std::string printer_block(const std::string& tag, const std::string& name, const fs::path& file,
                          const std::string& state) {
    return "<" + tag + " " + name + ">\nInfo " + name + " (test)\nDeviceURI file://" +
           file.string() + "\n" + state + "Shared No\nErrorPolicy abort-job\n</" +
           (tag == "DefaultPrinter" ? "DefaultPrinter" : "Printer") + ">\n";
}

// User and Group lines for a server run by someone other than root (root's server keeps the
// defaults and runs its filters as the usual unprivileged user).
std::string run_as_lines() {
    if (::geteuid() == 0) {
        return "";
    }
    const passwd* user = ::getpwuid(::geteuid());
    const group* primary = ::getgrgid(::getegid());
    // Either lookup gives null when the id has no entry in the system's databases, as can happen
    // in a container started under an arbitrary user id.
    if (user == nullptr || primary == nullptr) {
        throw std::runtime_error("cannot name the user running the tests");
    }
    return std::string("User ") + user->pw_name + "\nGroup " + primary->gr_name + "\nSystemGroup " +
           primary->gr_name + "\n";
}

}  // namespace

// folder_ is declared before socket_ in the class, so it already exists when the socket's path is
// built from it.
PrivateCups::PrivateCups() : socket_(folder_ / "cups.sock") {
    // A server started by root runs its filters as an unprivileged user, who must reach the
    // printers' PPDs and the spooled jobs in here.
    fs::permissions(folder_.path(),
                    fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                        fs::perms::others_exec,
                    fs::perm_options::add);
    // These must exist before the files below are written into them and before cupsd starts.
    // "conf" becomes the ServerRoot, and "out" receives the printed PDFs.
    for (const char* sub : {"conf/ppd", "spool", "cache", "state", "tmp", "log", "out"}) {
        fs::create_directories(folder_ / sub);
    }
    // The socket is the only Listen line, so no network port is opened. Authentication is off and
    // the policy allows every operation, so the tests can print and query without a password
    // prompt.
    write_file(folder_ / "cupsd.conf", "Listen " + socket_.string() +
                                           "\n"
                                           "LogLevel info\n"
                                           "Browsing No\n"
                                           "WebInterface No\n"
                                           "DefaultAuthType None\n"
                                           "<Location />\n  Order allow,deny\n  Allow all\n"
                                           "</Location>\n"
                                           "<Policy default>\n  <Limit All>\n    Order deny,allow\n"
                                           "  </Limit>\n</Policy>\n");
    const fs::path root = folder_.path();
    // cupsd refuses file: device URIs unless FileDevice is on. The directories and logs named here
    // all point into the scratch folder, which keeps this server apart from the system's own and
    // lets an ordinary user run it.
    write_file(folder_ / "cups-files.conf",
               "FileDevice Yes\n" + run_as_lines() + "ServerRoot " + (root / "conf").string() +
                   "\nRequestRoot " + (root / "spool").string() + "\nCacheDir " +
                   (root / "cache").string() + "\nStateDir " + (root / "state").string() +
                   "\nTempDir " + (root / "tmp").string() + "\nAccessLog " +
                   (root / "log/access_log").string() + "\nErrorLog " +
                   (root / "log/error_log").string() + "\nPageLog " +
                   (root / "log/page_log").string() + "\n");
    std::string printers;
    for (const auto& [name, file] : kPrinterFiles) {
        const bool is_default = name == kPrinter;
        // The two unusable printers differ on purpose. "stopped" still accepts jobs, so the server
        // itself would queue one there, while "rejecting" is idle but turns jobs away.
        const std::string state = name == "stopped"
                                      ? "State Stopped\nStateMessage Paused by the test\n"
                                        "Accepting Yes\n"
                                  : name == "rejecting" ? "State Idle\nAccepting No\n"
                                                        : "State Idle\nAccepting Yes\n";
        printers += printer_block(is_default ? "DefaultPrinter" : "Printer", name,
                                  folder_ / "out" / file, state);
        // cupsd finds a queue's PPD by the queue's name, so the file name must match the name in
        // printers.conf exactly.
        write_file(folder_ / "conf/ppd" / (name + ".ppd"), kPpd);
    }
    write_file(folder_ / "conf/printers.conf", printers);

    // With -f cupsd stays in the foreground, so the process held in server_ is the daemon itself
    // and the destructor's signal and wait reach it.
    server_ = std::make_unique<kestrune::testing::BackgroundProgram>(
        std::vector<std::string>{"/usr/sbin/cupsd", "-f", "-c", (folder_ / "cupsd.conf").string(),
                                 "-s", (folder_ / "cups-files.conf").string()});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The socket can appear before the server answers, so its existence only saves needless lpstat
    // runs; the reply "is running" is what ends the wait.
    while (std::chrono::steady_clock::now() < deadline) {
        if (fs::exists(socket_) &&
            run_program({"env", environment(), "lpstat", "-r"}).out.find("is running") !=
                std::string::npos) {
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    throw std::runtime_error("the test's print server did not start: " + server_->err_so_far() +
                             log());
}

PrivateCups::~PrivateCups() {
    // Waiting after the signal ensures that the server has exited before the members, including
    // the scratch folder it writes to, are destroyed.
    server_->signal(SIGTERM);
    server_->wait();
}

fs::path PrivateCups::printed_file(const std::string& printer) const {
    // at() throws std::out_of_range for a name that is not in the table.
    return folder_ / "out" / kPrinterFiles.at(printer);
}

std::string PrivateCups::wait_for_print(const std::string& printer) const {
    const fs::path file = printed_file(printer);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (std::chrono::steady_clock::now() < deadline) {
        // For a missing file file_size returns the largest uintmax_t value, which passes the "> 0"
        // test. The error code, set by that same call, is what rejects it.
        std::error_code error;
        // Done when the file is there and the printer has no job left to finish.
        if (fs::file_size(file, error) > 0 && !error &&
            run_program({"env", environment(), "lpstat", "-o", printer}).out.empty()) {
            return kestrune::testing::pdf_text(file);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    throw std::runtime_error("nothing was printed on " + printer + ": " + log());
}

void PrivateCups::clear_printed() const {
    for (const auto& [name, file] : kPrinterFiles) {
        // Removing a file that does not exist is no error, so printers that have printed nothing
        // need no check.
        fs::remove(folder_ / "out" / file);
    }
}

// Gives an empty string when cupsd has written no log yet, so the error messages that append it
// still work after a very early failure.
std::string PrivateCups::log() const {
    std::error_code error;
    const fs::path file = folder_ / "log/error_log";
    return fs::exists(file, error) ? "\n" + kestrune::testing::read_file(file) : "";
}

PrivateCups& private_cups() {
    static PrivateCups server;
    // Initialised after the server, whose socket path it needs, and only once. Later calls
    // therefore do not overwrite CUPS_SERVER while a test has pointed it elsewhere for a time.
    static const bool pointed = ::setenv("CUPS_SERVER", server.socket().c_str(), 1) == 0;
    (void)pointed;
    return server;
}

}  // namespace kestrune::receipt::testing
