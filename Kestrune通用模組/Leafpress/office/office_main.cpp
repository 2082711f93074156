// leafpress-office: one warm LibreOffice serving Word-to-PDF conversions over its standard
// streams. The Leafpress library starts it, one per converter; it is not meant to be run by hand,
// though it may be for a diagnosis.
//
// Protocol (UTF-8 lines, "\n"-terminated):
//   start-up   helper -> "READY"             LibreOfficeKit is loaded and waits for work
//              helper -> "ERR <text>"        it could not start; the helper then exits 1
//   request    caller -> "<input.docx path>" and "<output.pdf path>", two lines, absolute paths;
//                                            the output is normally the caller's temporary file
//   taken      helper -> "TAKEN"             the request arrived and the conversion begins; an
//                                            office that ends before this never saw the request
//   reply      helper -> "OK"                the PDF's bytes are at the output path, flushed
//              helper -> "ERR <text>"        nothing usable was written; <text> says why
//   end        caller closes the stream; the helper exits 0. It also exits when its parent goes,
//              so a caller that crashes leaves no office behind.
//
// The office never sees the caller's paths: it opens a private copy of the input and exports to
// a private file, both in its profile slot's work folder (office_setup.h), and only the PDF's
// bytes are copied to the output path. So its lock and temporary files ("~lock.*#", "lu*.tmp")
// never appear beside the caller's documents, and a folder name the office cannot spell in the
// caller's locale does not matter. Its TMPDIR is the slot's own temporary folder; the scratch
// folders are removed when the helper ends, by the next helper when it was killed.
//
// LibreOffice turns file URLs into paths with the locale's character set, and the C locale has
// none for non-ASCII names (the profile under a Chinese home folder): the helper gives itself a
// UTF-8 character type (C.UTF-8) when the caller's locale has another.
//
// The office writes its own chatter to stdout and stderr, so the reply stream is moved off
// descriptor 1 before LibreOffice is loaded, and descriptor 1 then points to stderr.
#define LOK_USE_UNSTABLE_API
#include <fcntl.h>
#include <langinfo.h>
#include <unistd.h>
#include <LibreOfficeKit/LibreOfficeKit.hxx>

#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "common/help_version.h"
#include "office_setup.h"

namespace {

namespace fs = std::filesystem;

// Sends one reply line; false when the caller is gone (nobody left to serve).
bool reply(int fd, std::string line) {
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
            return false;
        }
        data += written;
        left -= static_cast<size_t>(written);
    }
    return true;
}

// Ends the helper at once, taking its scratch folders with it. The office's own shutdown takes
// long and saves nothing a converter needs (its profile is seeded before every start).
[[noreturn]] void quit(const leafpress::ProfileSlot& slot, int status) {
    slot.remove_scratch();
    std::_Exit(status);
}

// The caller ended without closing our stream properly (crashed, killed): end too, even when
// the office is stuck inside a conversion.
void watch_parent(const leafpress::ProfileSlot& slot) {
    const pid_t parent = ::getppid();
    std::thread([parent, &slot] {
        while (::getppid() == parent) {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
        quit(slot, 2);
    }).detach();
}

// LibreOffice needs a UTF-8 character type to open file URLs of non-ASCII paths.
void use_utf8_character_type() {
    std::setlocale(LC_ALL, "");
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0) {
        return;
    }
    // LC_ALL outranks LC_CTYPE: where it is set, it is the one to change.
    const char* all = std::getenv("LC_ALL");
    ::setenv(all != nullptr && *all != '\0' ? "LC_ALL" : "LC_CTYPE", "C.UTF-8", 1);
    std::setlocale(LC_ALL, "");
}

// Copies the file `from` into `to`, creating or truncating it, and flushes it; "" or the reason.
std::string copy_bytes(const fs::path& from, const fs::path& to) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        return "cannot read " + from.string() + ": " + std::strerror(errno);
    }
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        return "cannot write " + to.string() + ": " + std::strerror(error);
    }
    std::string failure;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            if (got < 0) {
                failure = "cannot read " + from.string() + ": " + std::strerror(errno);
            }
            break;
        }
        for (ssize_t done = 0; done < got && failure.empty();) {
            const ssize_t written = ::write(out, buffer + done, static_cast<size_t>(got - done));
            if (written < 0 && errno != EINTR) {
                failure = "cannot write " + to.string() + ": " + std::strerror(errno);
            }
            done += written > 0 ? written : 0;
        }
        if (!failure.empty()) {
            break;
        }
    }
    if (failure.empty() && ::fsync(out) != 0) {
        failure = "cannot flush " + to.string() + ": " + std::strerror(errno);
    }
    ::close(in);
    if (::close(out) != 0 && failure.empty()) {
        failure = "cannot write " + to.string() + ": " + std::strerror(errno);
    }
    return failure;
}

std::string office_error(lok::Office& office) {
    char* text = office.getError();
    std::string message = text != nullptr && text[0] != '\0' ? text : "no reason given";
    if (text != nullptr) {
        office.freeError(text);
    }
    return message;
}

// Converts a private copy of `input` in `work` and copies the PDF's bytes to `output`.
std::string convert_privately(lok::Office& office, const fs::path& input, const fs::path& output,
                              const fs::path& work) {
    const fs::path copy = work / "input.docx";
    const fs::path pdf = work / "output.pdf";
    std::error_code error;
    if (!fs::copy_file(input, copy, fs::copy_options::overwrite_existing, error)) {
        return "ERR cannot read the document " + input.string() + ": " + error.message();
    }
    {
        // Batch: the office never waits for an answer to a dialog (repair, password, macros).
        std::unique_ptr<lok::Document> document(
            office.documentLoad(leafpress::file_url(copy).c_str(), "Batch=true"));
        if (!document) {
            return "ERR LibreOffice cannot open the document: " + office_error(office);
        }
        if (document->getDocumentType() != LOK_DOCTYPE_TEXT) {
            return "ERR LibreOffice did not read it as a text document";
        }
        if (!document->saveAs(leafpress::file_url(pdf).c_str(), "pdf")) {
            return "ERR LibreOffice cannot write the PDF: " + office_error(office);
        }
    }  // closed: the office lets go of its lock file
    const std::string failure = copy_bytes(pdf, output);
    return failure.empty() ? "OK" : "ERR " + failure;
}

std::string convert(lok::Office& office, const fs::path& input, const fs::path& output,
                    const leafpress::ProfileSlot& slot) {
    if (!input.is_absolute() || !output.is_absolute()) {
        return "ERR paths must be absolute";
    }
    std::string answer = convert_privately(office, input, output, slot.work_folder());
    slot.clear_work();
    return answer;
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
        if (argc == 2) {
            if (const auto answered = kestrune::answer_help_or_version(argument, "leafpress-office", kUsage)) {
                return *answered;
            }
        }
        std::cerr << "leafpress-office: unexpected argument \"" << argument << "\"\n" << kUsage;
        return 2;
    }
    const int reply_fd = ::dup(STDOUT_FILENO);
    if (reply_fd < 0 || ::dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
        return 1;
    }
    use_utf8_character_type();
    std::signal(SIGPIPE, SIG_IGN);  // a gone caller shows as a failed reply, and we clean up

    std::unique_ptr<lok::Office> office;
    std::optional<leafpress::ProfileSlot> slot;  // the profile is ours until we exit
    try {
        const fs::path program = LEAFPRESS_OFFICE_PROGRAM_DIR;
        const fs::path root = leafpress::profile_root();
        slot.emplace(leafpress::ProfileSlot::acquire(root));
        watch_parent(*slot);
        leafpress::sweep_idle_slots(root);
        leafpress::seed_profile(slot->folder(), leafpress::office_product_version(program));
        const fs::path fonts = leafpress::write_font_config(slot->folder() / "fonts");
        ::setenv("FONTCONFIG_FILE", fonts.c_str(), 1);
        for (const char* variable : {"TMPDIR", "TMP", "TEMP"}) {
            ::setenv(variable, slot->temp_folder().c_str(), 1);
        }
        office.reset(
            lok::lok_cpp_init(program.c_str(), leafpress::file_url(slot->folder()).c_str()));
        if (!office) {
            reply(reply_fd, "ERR cannot load LibreOfficeKit from " + program.string());
            quit(*slot, 1);
        }
    } catch (const std::exception& error) {
        reply(reply_fd, std::string("ERR ") + error.what());
        if (slot) {
            quit(*slot, 1);
        }
        return 1;
    }
    if (!reply(reply_fd, "READY")) {
        quit(*slot, 3);
    }

    std::string input;
    std::string output;
    while (std::getline(std::cin, input) && std::getline(std::cin, output)) {
        if (!reply(reply_fd, "TAKEN") ||
            !reply(reply_fd, convert(*office, input, output, *slot))) {
            quit(*slot, 3);
        }
    }
    quit(*slot, 0);
}
