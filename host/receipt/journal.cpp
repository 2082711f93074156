#include "host/receipt/journal.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <system_error>
#include <vector>

namespace kestrune::receipt {

namespace {

std::string local_time(const char* format) {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    localtime_r(&now, &parts);
    char text[64];
    return std::string(text, std::strftime(text, sizeof text, format, &parts));
}

[[noreturn]] void fail(const std::string& what, const std::filesystem::path& file) {
    throw std::system_error(errno, std::generic_category(), what + " " + file.string());
}

// The journal is read in blocks of this many bytes.
constexpr std::size_t kReadBlock = 1 << 20;

// Closes the descriptor on every way out.
struct FileDescriptor {
    int fd;
    ~FileDescriptor() { ::close(fd); }
};

}  // namespace

void Journal::append(const nlohmann::ordered_json& entry) const {
    nlohmann::ordered_json line = {{"time", local_time("%Y-%m-%dT%H:%M:%S%z")}};
    for (const auto& [key, value] : entry.items()) {
        line[key] = value;
    }
    // Texts that are not UTF-8 are written with U+FFFD rather than losing the line.
    const std::string text =
        line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";

    std::error_code error;
    std::filesystem::create_directories(file_.parent_path(), error);
    // Never through a link: buyer data would land wherever the link points.
    const int fd =
        ::open(file_.c_str(), O_RDWR | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0 && errno == ELOOP) {
        fail(
            "the journal is a symbolic link, and no receipt data is written through a link; "
            "put the journal file itself in its place:",
            file_);
    }
    if (fd < 0) {
        fail("cannot open the journal", file_);
    }
    const FileDescriptor guard{fd};
    // A line left without its newline by a kill would swallow ours: end it first.
    char last = '\n';
    const off_t size = ::lseek(fd, 0, SEEK_END);
    if (size > 0 && ::pread(fd, &last, 1, size - 1) != 1) {
        fail("cannot read the end of the journal", file_);
    }
    const std::string bytes = last == '\n' ? text : "\n" + text;
    // One write for the whole line: appends from two programs never interleave inside a line.
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
        fail("cannot write to the journal", file_);
    }
    if (static_cast<std::size_t>(written) != bytes.size()) {
        errno = ENOSPC;
        fail("the journal line was cut short in", file_);
    }
    if (::fsync(fd) != 0) {
        fail("cannot sync the journal", file_);
    }
}

void Journal::read(const std::function<void(nlohmann::ordered_json&& entry)>& visit,
                   const std::function<void(const std::string& message)>& warn) const {
    read_lines([&](std::string_view line, std::size_t number) {
        nlohmann::ordered_json entry = nlohmann::ordered_json::parse(line, nullptr, false);
        if (!entry.is_object()) {
            warn(damaged_line_message(number));
            return;
        }
        visit(std::move(entry));
    });
}

void Journal::read_lines(
    const std::function<void(std::string_view line, std::size_t number)>& visit) const {
    const int fd = ::open(file_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) {
            return;
        }
        fail("cannot read the journal", file_);
    }
    const FileDescriptor guard{fd};
    // buffer[0, filled) holds what was read and not yet passed on: whole lines, then the start of
    // a line whose end is still to come. Past `filled` stay kLinePadding spare bytes.
    std::vector<char> buffer(kReadBlock + kLinePadding);
    std::size_t filled = 0;
    std::size_t number = 0;
    const auto pass_on = [&](std::string_view line) {
        ++number;
        if (line.find_first_not_of(" \t\r") != std::string_view::npos) {
            visit(line, number);
        }
    };
    for (;;) {
        if (buffer.size() - filled < kReadBlock / 2 + kLinePadding) {
            buffer.resize(buffer.size() * 2);  // a line longer than a block
        }
        const ssize_t got =
            ::read(fd, buffer.data() + filled, buffer.size() - kLinePadding - filled);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail("cannot read the journal", file_);
        }
        if (got == 0) {
            break;
        }
        filled += static_cast<std::size_t>(got);
        std::size_t start = 0;
        for (const char* end; (end = static_cast<const char*>(std::memchr(
                                   buffer.data() + start, '\n', filled - start))) != nullptr;) {
            const std::size_t length = static_cast<std::size_t>(end - buffer.data()) - start;
            pass_on(std::string_view(buffer.data() + start, length));
            start += length + 1;
        }
        std::memmove(buffer.data(), buffer.data() + start, filled - start);
        filled -= start;
    }
    if (filled > 0) {
        pass_on(std::string_view(buffer.data(), filled));  // a last line without its end
    }
}

std::string Journal::damaged_line_message(std::size_t number) const {
    return "line " + std::to_string(number) + " of the journal " + file_.string() +
           " is damaged (cut short by a kill?) and was skipped";
}

std::string new_request_id() {
    static std::atomic<unsigned long> sequence{0};
    return local_time("%Y%m%dT%H%M%S") + "-" + std::to_string(::getpid()) + "-" +
           std::to_string(++sequence);
}

}  // namespace kestrune::receipt
