#include "host/request_runs.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "common/standard_streams.h"
#include "host/receipt/failure.h"
#include "host/receipt/receipt_content.h"
#include "host/receipt/request_json.h"

namespace kestrune::receipt {

namespace {

namespace fs = std::filesystem;

// A line of standard input longer than this is not a request; it is refused unread.
constexpr std::size_t kMaxLine = std::size_t{1} << 20;
// How often a wait for standard input looks for a stop signal.
constexpr int kStopCheckMs = 200;

// The text of a request file (standard input for "-"), or nullopt when it cannot be read.
std::optional<std::string> file_text(const fs::path& file) {
    std::ostringstream text;
    if (kestrune::names_standard_stream(file.native())) {
        text << std::cin.rdbuf();
        return std::cin.bad() ? std::nullopt : std::optional(text.str());
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    text << in.rdbuf();
    return text.str();
}

// The request in `text`, read once as the issuer reads it (and handed to it so), and refused
// without items unless it says "allow_empty": true; nullopt with `problem` when it is not a
// request.
std::optional<ReadRequest> read_request_text(std::string_view text, std::string& problem) {
    try {
        const CommandRequest command = parse_command_request_json(text);
        ReadRequest read(command.request);
        if (!read.content) {
            problem = read.fault;
            return std::nullopt;
        }
        // Refused here, before anything is written.
        if (read.content->items.empty() && !command.allow_empty) {
            throw RequestError("品名", std::string("the request has no items; a receipt of NT$0 is "
                                                   "issued only when the request says \"") +
                                           kAllowEmpty + "\": true");
        }
        return read;
    } catch (const RequestError& error) {
        problem = error.what();
    } catch (const std::invalid_argument& error) {
        problem = error.what();
    }
    return std::nullopt;
}

// Issues `read` and prints it when the settings say so. What the engine tells goes to the
// issuer's log, never to standard output, which carries only what a script reads.
IssuedReceipt issue_and_print(ReceiptIssuer& issuer, ReceiptPrinter& printer,
                              const ReadRequest& read) {
    IssuedReceipt issued = issuer.issue(read);
    printer.after_issue(issued);
    return issued;
}

// The lines of standard input as they come. A wait for the next one ends early when a stop
// signal has come.
class InputLines {
  public:
    struct Line {
        std::string text;
        bool too_long = false;  // then `text` is empty: the line was passed over unread
    };

    // The next line (without its end), or nullopt at the end of the input, when it cannot be
    // read, or when a stop signal has come.
    std::optional<Line> next(const StopSignals& stop) {
        for (;;) {
            if (const std::size_t end = buffer_.find('\n'); end != std::string::npos) {
                Line line{buffer_.substr(0, end), skipping_};
                buffer_.erase(0, end + 1);
                if (skipping_) {
                    line.text.clear();
                    skipping_ = false;
                }
                return line;
            }
            if (buffer_.size() > kMaxLine) {
                buffer_.clear();
                skipping_ = true;
            }
            if (ended_) {
                if (buffer_.empty() && !skipping_) {
                    return std::nullopt;
                }
                Line last{skipping_ ? std::string() : std::move(buffer_), skipping_};
                buffer_.clear();
                skipping_ = false;
                return last;
            }
            if (stop.received() != 0) {
                return std::nullopt;
            }
            pollfd ready{STDIN_FILENO, POLLIN, 0};
            if (::poll(&ready, 1, kStopCheckMs) <= 0) {
                continue;  // nothing yet, or a signal: look at the stop flag again
            }
            char chunk[1 << 16];
            const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got <= 0) {
                ended_ = true;
            } else {
                buffer_.append(chunk, static_cast<std::size_t>(got));
            }
        }
    }

  private:
    std::string buffer_;
    bool ended_ = false;
    bool skipping_ = false;  // inside a line too long to be a request
};

// A run of several requests: their outcome lines on stdout, messages and the progress line on
// stderr, and the exit status.
class Run {
  public:
    Run(ReceiptIssuer& issuer, ReceiptPrinter& printer, std::optional<std::size_t> total)
        : issuer_(issuer),
          printer_(printer),
          total_(total),
          progress_(::isatty(STDERR_FILENO) == 1),
          erase_sequence_(terminal_erases_lines()) {}
    ~Run() {
        if (progress_shown_) {
            std::cerr << std::endl;
        }
    }
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    // Issues the request `text` (nullopt: unreadable, `problem` says why), known to scripts as
    // `where` ({"request": file} or {"line": n}) and to people as `name`.
    void issue(nlohmann::ordered_json where, const std::string& name,
               const std::optional<std::string>& text, std::string problem = {}) {
        ++done_;
        std::optional<ReadRequest> request;
        if (text) {
            request = read_request_text(*text, problem);
        }
        if (!request) {
            say("kestrune-receipt: malformed request " + name + ": " + problem);
            outcome(std::move(where), {{"event", "refused"}, {"reason", problem}});
            return;
        }
        try {
            const IssuedReceipt issued = issue_and_print(issuer_, printer_, *request);
            ++issued_;  // before the outcome, whose progress line counts it
            outcome(std::move(where), {{"event", "issued"},
                                       {"docx", issued.docx.string()},
                                       {"pdf", issued.pdf.string()}});
        } catch (const ReceiptFailure& failure) {
            say("kestrune-receipt: " + name + ": the receipt was not issued: " + failure.what());
            outcome(std::move(where), {{"event", "failed"}, {"reason", failure.what()}});
        }
    }

    // The exit status once the run is over, or ended by a stop signal.
    int status(const StopSignals& stop, bool all_read) {
        if (const int signal = stop.received(); signal != 0 && !all_read) {
            say("kestrune-receipt: stopped by signal " + std::to_string(signal) + " after " +
                std::to_string(done_) + " requests; the rest were not begun");
            return 128 + signal;
        }
        return issued_ == done_ ? 0 : 1;
    }

  private:
    void outcome(nlohmann::ordered_json where, const nlohmann::ordered_json& what) {
        for (const auto& [key, value] : what.items()) {
            where[key] = value;
        }
        std::cout << where.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace)
                  << std::endl;
        show_progress();
    }

    // A message on a line of its own, never glued to the progress line.
    void say(const std::string& message) {
        clear_progress();
        std::cerr << message << std::endl;
    }

    void show_progress() {
        if (!progress_) {
            return;
        }
        std::string line = "kestrune-receipt: " + std::to_string(done_);
        if (total_) {
            line += "/" + std::to_string(*total_);
        }
        line += " requests done";
        if (issued_ != done_) {
            line += ", " + std::to_string(done_ - issued_) + " not issued";
        }
        clear_progress();
        std::cerr << line << std::flush;
        progress_width_ = line.size();  // ASCII: one column a byte
        progress_shown_ = true;
    }

    // Takes the progress line off the terminal and leaves the cursor at the start of its line.
    // A terminal that knows no control sequences (TERM=dumb, as in an editor's shell buffer)
    // gets spaces over the old line instead of the erase sequence.
    void clear_progress() {
        if (!progress_shown_) {
            return;
        }
        if (erase_sequence_) {
            std::cerr << "\r\033[K";
        } else {
            std::cerr << '\r' << std::string(progress_width_, ' ') << '\r';
        }
        progress_shown_ = false;
    }

    // Whether the terminal on stderr understands the erase-line sequence: any TERM but none or
    // "dumb".
    static bool terminal_erases_lines() {
        const char* term = std::getenv("TERM");
        return term != nullptr && *term != '\0' && std::string_view(term) != "dumb";
    }

    ReceiptIssuer& issuer_;
    ReceiptPrinter& printer_;
    const std::optional<std::size_t> total_;
    const bool progress_;  // stderr is a terminal
    const bool erase_sequence_;
    bool progress_shown_ = false;
    std::size_t progress_width_ = 0;
    std::size_t done_ = 0;
    std::size_t issued_ = 0;
};

}  // namespace

int issue_request_file(const fs::path& file, ReceiptIssuer& issuer, ReceiptPrinter& printer,
                       const StopSignals& stop) {
    const std::optional<std::string> text = file_text(file);
    if (!text) {
        std::cerr << "kestrune-receipt: cannot read the request " << file << std::endl;
        return 2;
    }
    std::string problem;
    const std::optional<ReadRequest> request = read_request_text(*text, problem);
    if (!request) {
        std::cerr << "kestrune-receipt: malformed request " << file << ": " << problem << std::endl;
        return 2;
    }
    if (const int signal = stop.received(); signal != 0) {
        std::cerr << "kestrune-receipt: stopped by signal " << signal
                  << " before the receipt began; nothing was issued" << std::endl;
        return 128 + signal;
    }
    IssuedReceipt issued;
    try {
        issued = issue_and_print(issuer, printer, *request);
    } catch (const ReceiptFailure& failure) {
        std::cerr << "kestrune-receipt: the receipt was not issued: " << failure.what()
                  << std::endl;
        return 1;
    }
    std::cout << issued.docx.string() << '\n' << issued.pdf.string() << std::endl;
    return 0;
}

int issue_request_files(const std::vector<fs::path>& files, ReceiptIssuer& issuer,
                        ReceiptPrinter& printer, const StopSignals& stop) {
    Run run(issuer, printer, files.size());
    std::size_t next = 0;
    for (; next < files.size() && stop.received() == 0; ++next) {
        const fs::path& file = files[next];
        const std::optional<std::string> text = file_text(file);
        run.issue({{"request", file.string()}}, file.string(), text,
                  text ? std::string() : "cannot read the file");
    }
    return run.status(stop, next == files.size());
}

int issue_request_lines(ReceiptIssuer& issuer, ReceiptPrinter& printer, const StopSignals& stop) {
    Run run(issuer, printer, std::nullopt);
    InputLines input;
    std::size_t number = 0;
    while (const std::optional<InputLines::Line> line = input.next(stop)) {
        ++number;
        if (line->text.find_first_not_of(" \t\r") == std::string::npos && !line->too_long) {
            continue;  // a blank line is no request
        }
        const std::string name = "on line " + std::to_string(number);
        if (line->too_long) {
            run.issue({{"line", number}}, name, std::nullopt,
                      "longer than " + std::to_string(kMaxLine) + " bytes");
        } else {
            run.issue({{"line", number}}, name, line->text);
        }
        if (stop.received() != 0) {
            break;
        }
    }
    return run.status(stop, stop.received() == 0);
}

}  // namespace kestrune::receipt
