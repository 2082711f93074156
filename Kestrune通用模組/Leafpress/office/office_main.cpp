// leafpress-office: one warm LibreOffice serving Word-to-PDF conversions over its standard
// streams. The Leafpress library starts it, one per converter; it is not meant to be run by hand,
// though it may be for a diagnosis.
//
// Protocol (UTF-8 lines, "\n"-terminated):
//   start-up   helper -> "READY"             LibreOfficeKit is loaded and waits for work
//              helper -> "ERR <text>"        it could not start; the helper then exits 1
//   request    caller -> "<input.docx path>" and "<output.pdf path>", two lines, absolute paths
//   taken      helper -> "TAKEN"             the request arrived and the conversion begins; an
//                                            office that ends before this never saw the request
//   reply      helper -> "OK"                the PDF is complete at the output path
//              helper -> "ERR <text>"        nothing usable was written; <text> says why
//   end        caller closes the stream; the helper exits 0. It also exits when its parent goes,
//              so a caller that crashes leaves no office behind.
//
// The office writes its own chatter to stdout and stderr, so the reply stream is moved off
// descriptor 1 before LibreOffice is loaded, and descriptor 1 then points to stderr.
#define LOK_USE_UNSTABLE_API
#include <unistd.h>
#include <LibreOfficeKit/LibreOfficeKit.hxx>

#include <chrono>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "kestrune/version.h"
#include "office_setup.h"

namespace {

namespace fs = std::filesystem;

void reply(int fd, std::string line) {
    for (char& c : line) {
        if (c == '\n' || c == '\r') {
            c = ' ';  // a reply is exactly one line
        }
    }
    line += '\n';
    const char* data = line.data();
    size_t left = line.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0) {
            std::_Exit(3);  // the caller is gone: nobody to serve
        }
        data += written;
        left -= static_cast<size_t>(written);
    }
}

// The caller ended without closing our stream properly (crashed, killed): end too, even when
// the office is stuck inside a conversion.
void watch_parent() {
    const pid_t parent = ::getppid();
    std::thread([parent] {
        while (::getppid() == parent) {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
        std::_Exit(2);
    }).detach();
}

std::string office_error(lok::Office& office) {
    char* text = office.getError();
    std::string message = text != nullptr && text[0] != '\0' ? text : "no reason given";
    if (text != nullptr) {
        office.freeError(text);
    }
    return message;
}

std::string convert(lok::Office& office, const fs::path& input, const fs::path& output) {
    if (!input.is_absolute() || !output.is_absolute()) {
        return "ERR paths must be absolute";
    }
    // Batch: the office never waits for an answer to a dialog (repair, password, macros).
    std::unique_ptr<lok::Document> document(
        office.documentLoad(leafpress::file_url(input).c_str(), "Batch=true"));
    if (!document) {
        return "ERR LibreOffice cannot open the document: " + office_error(office);
    }
    if (document->getDocumentType() != LOK_DOCTYPE_TEXT) {
        return "ERR LibreOffice did not read it as a text document";
    }
    if (!document->saveAs(leafpress::file_url(output).c_str(), "pdf")) {
        return "ERR LibreOffice cannot write the PDF: " + office_error(office);
    }
    return "OK";
}

constexpr const char* kUsage =
    "usage: leafpress-office            serve Word-to-PDF conversions on standard input and\n"
    "                                   output (the Leafpress library starts it)\n"
    "       leafpress-office --help     show this text\n"
    "       leafpress-office --version  show the version\n";

}  // namespace

int main(int argc, char** argv) {
    // The library starts the helper without arguments; any argument is a person asking.
    if (argc > 1) {
        const std::string_view argument = argv[1];
        if (argc == 2 && (argument == "--help" || argument == "-h")) {
            std::cout << kUsage;
            return 0;
        }
        if (argc == 2 && argument == "--version") {
            std::cout << "leafpress-office " << kestrune::project_version << '\n';
            return 0;
        }
        std::cerr << "leafpress-office: unexpected argument \"" << argument << "\"\n" << kUsage;
        return 2;
    }
    const int reply_fd = ::dup(STDOUT_FILENO);
    if (reply_fd < 0 || ::dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
        return 1;
    }
    watch_parent();

    std::unique_ptr<lok::Office> office;
    std::optional<leafpress::ProfileSlot> slot;  // the profile is ours until we exit
    try {
        const fs::path program = LEAFPRESS_OFFICE_PROGRAM_DIR;
        slot.emplace(leafpress::ProfileSlot::acquire(leafpress::profile_root()));
        leafpress::seed_profile(slot->folder(), leafpress::office_product_version(program));
        const fs::path fonts = leafpress::write_font_config(slot->folder() / "fonts");
        ::setenv("FONTCONFIG_FILE", fonts.c_str(), 1);
        office.reset(
            lok::lok_cpp_init(program.c_str(), leafpress::file_url(slot->folder()).c_str()));
        if (!office) {
            reply(reply_fd, "ERR cannot load LibreOfficeKit from " + program.string());
            return 1;
        }
    } catch (const std::exception& error) {
        reply(reply_fd, std::string("ERR ") + error.what());
        return 1;
    }
    reply(reply_fd, "READY");

    std::string input;
    std::string output;
    while (std::getline(std::cin, input) && std::getline(std::cin, output)) {
        reply(reply_fd, "TAKEN");
        reply(reply_fd, convert(*office, input, output));
    }
    // Quick exit: the office's own shutdown takes long and saves nothing a converter needs
    // (its profile is seeded before every start).
    std::_Exit(0);
}
