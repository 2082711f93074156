// leafpress-office: one warm LibreOffice serving Word-to-PDF conversions over its standard
// streams. The Leafpress library starts it, one per converter; it is not meant to be run by hand,
// though it may be for a diagnosis.
//
// Protocol (UTF-8 lines, "\n"-terminated):
//   start-up   helper -> "READY <layers>"    LibreOfficeKit is loaded and waits for work;
//                                            <layers> says which confinement layers hold
//                                            (confinement.h), for the caller's log
//              helper -> "ERR <text>"        it could not start; the helper then exits 1
//   request    caller -> "CONVERT"           two descriptors come attached to the request's bytes
//                                            (SCM_RIGHTS), in this order: the Word document's,
//                                            open for reading, and the PDF's file's, open for
//                                            writing (normally the caller's temporary file). The
//                                            helper opens neither file by name, so it needs no
//                                            right to the caller's folders
//   taken      helper -> "TAKEN"             the request arrived and the conversion begins; an
//                                            office that ends before this never saw the request
//   reply      helper -> "OK"                the PDF's bytes are in the output file from its
//                                            start, cut to their length and flushed
//              helper -> "ERR <text>"        nothing usable was written; <text> says why
//   end        caller closes the stream; the helper exits 0. It also exits when its parent goes,
//              so a caller that crashes leaves no office behind.
//
// The office never sees the caller's files: it opens a private copy of the document and exports
// to a private file, both in its profile slot's work folder (office_setup.h), and only the PDF's
// bytes are copied to the output descriptor. So its lock and temporary files ("~lock.*#",
// "lu*.tmp") never appear beside the caller's documents, and a folder name the office cannot spell
// in the caller's locale does not matter. Its TMPDIR is the slot's own temporary folder; the
// scratch folders are removed when the helper ends, by the next helper when it was killed.
//
// LibreOffice turns file URLs into paths with the locale's character set, and the C locale has
// none for non-ASCII names (the profile under a Chinese home folder): the helper gives itself a
// UTF-8 character type (C.UTF-8) when the caller's locale has another.
//
// The office writes its own chatter to stdout and stderr, so the reply stream is moved off
// descriptor 1 before LibreOffice is loaded, and descriptor 1 then points to stderr.
//
// A document is somebody else's: the office is confined (confinement.h) and its profile set to
// fetch no link and run no macro (office_setup.h), on top of the cleaning the Word-template
// engine does before it hands a document over. For a diagnosis that must tell which layer stops
// a document, LEAFPRESS_OFFICE_WITHOUT in the helper's environment leaves layers off: a comma-
// separated list of "network" (the namespace and the seccomp filter), "landlock" (the file rules),
// "confinement" (both) and "profile-guards". Never set it where documents come from outside.
#define LOK_USE_UNSTABLE_API
#include <fcntl.h>
#include <langinfo.h>
#include <sys/socket.h>
#include <unistd.h>
#include <LibreOfficeKit/LibreOfficeKit.hxx>

#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "common/help_version.h"
#include "confinement.h"
#include "descriptor_copy.h"
#include "file_rules.h"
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
// Whether LEAFPRESS_OFFICE_WITHOUT names `layer`.
bool switched_off(std::string_view layer) {
    const char* setting = std::getenv("LEAFPRESS_OFFICE_WITHOUT");
    if (setting == nullptr) {
        return false;
    }
    std::string_view list = setting;
    while (!list.empty()) {
        const size_t comma = list.find(',');
        if (list.substr(0, comma) == layer) {
            return true;
        }
        list.remove_prefix(comma == std::string_view::npos ? list.size() : comma + 1);
    }
    return false;
}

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

// Copies the PDF the office wrote at `from` into the file open at `out`, from its start, cuts it
// to that length and flushes it; "" or the reason.
std::string copy_pdf(const fs::path& from, int out) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        return "cannot read " + from.string() + ": " + std::strerror(errno);
    }
    std::string failure;
    if (const leafpress::CopyFailure copy = leafpress::copy_contents(in, out)) {
        failure = (copy.side == leafpress::CopyFailure::Side::reading
                       ? "cannot read " + from.string()
                       : std::string("cannot write the PDF's file")) +
                  ": " + std::strerror(copy.error);
    } else if (::fsync(out) != 0) {
        failure = std::string("cannot flush the PDF's file: ") + std::strerror(errno);
    }
    ::close(in);
    return failure;
}

// Requests as they come on the helper's socket: lines, and the descriptors attached to them.
class RequestReader {
  public:
    explicit RequestReader(int fd) : fd_(fd) {}
    ~RequestReader() { close_descriptors(); }
    RequestReader(const RequestReader&) = delete;
    RequestReader& operator=(const RequestReader&) = delete;

    // The next line; false at the end of the stream.
    bool line(std::string& text) {
        for (;;) {
            if (const size_t end = buffer_.find('\n'); end != std::string::npos) {
                text = buffer_.substr(0, end);
                buffer_.erase(0, end + 1);
                return true;
            }
            if (!receive()) {
                return false;
            }
        }
    }
    // The oldest descriptor received and not yet taken (yours to close), or -1.
    int take_descriptor() {
        if (descriptors_.empty()) {
            return -1;
        }
        const int fd = descriptors_.front();
        descriptors_.pop_front();
        return fd;
    }
    // Closes every descriptor received and not taken.
    void close_descriptors() {
        for (const int fd : descriptors_) {
            ::close(fd);
        }
        descriptors_.clear();
    }

  private:
    bool receive() {
        char chunk[4096];
        iovec bytes{chunk, sizeof chunk};
        alignas(cmsghdr) char control[CMSG_SPACE(4 * sizeof(int))];
        msghdr message{};
        message.msg_iov = &bytes;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        ssize_t got = -1;
        do {
            got = ::recvmsg(fd_, &message, MSG_CMSG_CLOEXEC);
        } while (got < 0 && errno == EINTR);
        if (got <= 0) {
            return false;
        }
        for (cmsghdr* header = CMSG_FIRSTHDR(&message); header != nullptr;
             header = CMSG_NXTHDR(&message, header)) {
            if (header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS) {
                continue;
            }
            const size_t count = (header->cmsg_len - CMSG_LEN(0)) / sizeof(int);
            for (size_t i = 0; i < count; ++i) {
                int fd = -1;
                std::memcpy(&fd, CMSG_DATA(header) + i * sizeof(int), sizeof(int));
                descriptors_.push_back(fd);
            }
        }
        buffer_.append(chunk, static_cast<size_t>(got));
        return true;
    }
    int fd_;
    std::string buffer_;
    std::deque<int> descriptors_;
};

std::string office_error(lok::Office& office) {
    char* text = office.getError();
    std::string message = text != nullptr && text[0] != '\0' ? text : "no reason given";
    if (text != nullptr) {
        office.freeError(text);
    }
    return message;
}

// Converts a private copy of the document open at `input` in `work` and copies the PDF's bytes
// to `output`.
std::string convert_privately(lok::Office& office, int input, int output, const fs::path& work) {
    const fs::path copy = work / "input.docx";
    const fs::path pdf = work / "output.pdf";
    {
        const int copy_fd = ::open(copy.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (copy_fd < 0) {
            return "ERR cannot write " + copy.string() + ": " + std::strerror(errno);
        }
        const leafpress::CopyFailure failure = leafpress::copy_contents(input, copy_fd);
        ::close(copy_fd);
        if (failure) {
            return (failure.side == leafpress::CopyFailure::Side::reading
                        ? std::string("ERR cannot read the document: ")
                        : "ERR cannot write " + copy.string() + ": ") +
                   std::strerror(failure.error);
        }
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
    const std::string failure = copy_pdf(pdf, output);
    return failure.empty() ? "OK" : "ERR " + failure;
}

std::string convert(lok::Office& office, std::string_view request, int input, int output,
                    const leafpress::ProfileSlot& slot) {
    if (request != "CONVERT") {
        return "ERR unknown request \"" + std::string(request.substr(0, 40)) + "\"";
    }
    if (input < 0 || output < 0) {
        return "ERR the request carries no descriptors for the document and the PDF";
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
            if (const auto answered =
                    kestrune::answer_help_or_version(argument, "leafpress-office", kUsage)) {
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
    // Before any thread starts (a new user namespace takes only a single-threaded process).
    const bool all_off = switched_off("confinement");
    std::string confinement = all_off                   ? leafpress::kConfinementOff
                              : switched_off("network") ? leafpress::kNetworkLayersOff
                                                        : leafpress::confine_network();
    use_utf8_character_type();
    std::signal(SIGPIPE, SIG_IGN);  // a gone caller shows as a failed reply, and we clean up

    std::unique_ptr<lok::Office> office;
    std::optional<leafpress::ProfileSlot> slot;  // the profile is ours until we exit
    try {
        const fs::path program = LEAFPRESS_OFFICE_PROGRAM_DIR;
        const fs::path root = leafpress::profile_root();
        slot.emplace(leafpress::ProfileSlot::acquire(root));
        leafpress::sweep_idle_slots(root);
        leafpress::seed_profile(slot->folder(), leafpress::office_product_version(program),
                                !switched_off("profile-guards"));
        const fs::path fonts = leafpress::write_font_config(slot->folder() / "fonts");
        ::setenv("FONTCONFIG_FILE", fonts.c_str(), 1);
        for (const char* variable : {"TMPDIR", "TMP", "TEMP"}) {
            ::setenv(variable, slot->temp_folder().c_str(), 1);
        }
        // The office's settings are its profile's alone: no layer from the desktop's dconf
        // database, which the office would otherwise open for writing (the file rules forbid it).
        ::setenv("DCONF_PROFILE", "/dev/null", 1);
        // Once the slot is known, and still before any thread starts.
        if (!all_off) {
            confinement += ", ";
            confinement += switched_off("landlock")
                               ? leafpress::kFileRulesOff
                               : leafpress::restrict_files(
                                     leafpress::office_file_rules(program, slot->folder()));
        }
        watch_parent(*slot);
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
    if (!reply(reply_fd, "READY " + confinement)) {
        quit(*slot, 3);
    }

    RequestReader requests(STDIN_FILENO);
    std::string request;
    while (requests.line(request)) {
        const int input = requests.take_descriptor();
        const int output = requests.take_descriptor();
        requests.close_descriptors();  // more than a request carries: none is for the next one
        const bool answered = reply(reply_fd, "TAKEN") &&
                              reply(reply_fd, convert(*office, request, input, output, *slot));
        for (const int fd : {input, output}) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
        if (!answered) {
            quit(*slot, 3);
        }
    }
    quit(*slot, 0);
}
