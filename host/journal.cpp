/*
 * Writes and reads a journal of one JSON object per line, and makes the ids that tie a request's
 * lines together. append finishes a line left open by an earlier write before adding its own, and
 * read passes over lines it cannot use, so one damaged line does not cost its neighbours. Both
 * report failures through fail, which takes the reason from errno.
 */
#include "host/journal.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <ctime>
#include <fstream>
#include <system_error>

namespace kestrune::receipt {

namespace {

std::string local_time(const char* format) {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    localtime_r(&now, &parts);
    char text[64];
    // strftime returns the length without the closing null, or 0 when the result does not fit,
    // which gives an empty string.
    return std::string(text, std::strftime(text, sizeof text, format, &parts));
}

[[noreturn]] void fail(const std::string& what, const std::filesystem::path& file) {
    throw std::system_error(errno, std::generic_category(), what + " " + file.string());
}

// Closes the descriptor on every way out.
struct FileDescriptor {
    int fd;
    ~FileDescriptor() { ::close(fd); }
};

}  // namespace

void Journal::append(const nlohmann::ordered_json& entry) const {
    nlohmann::ordered_json line = {{"time", local_time("%Y-%m-%dT%H:%M:%S%z")}};
    for (const auto& [key, value] : entry.items()) {
        // An entry with its own "time" replaces the value set above, but the key keeps its first
        // place.
        line[key] = value;
    }
    // Texts that are not UTF-8 are written with U+FFFD rather than losing the line.
    const std::string text =
        line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";

    std::error_code error;
    // The error is left unread: if the folder cannot be made, the open below fails and gives the
    // reason.
    std::filesystem::create_directories(file_.parent_path(), error);
    // Reading is needed for the check of the last byte; O_APPEND puts the write at the end
    // wherever the offset stands.
    const int fd = ::open(file_.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        fail("cannot open the journal", file_);
    }
    const FileDescriptor guard{fd};
    // A line left without its newline by a kill would swallow ours: end it first.
    char last = '\n';
    const off_t size = ::lseek(fd, 0, SEEK_END);
    // An empty file leaves last as a newline, so nothing is put before its first line; with 120
    // bytes, byte 119 decides.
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
        // A short write sets no errno, so fail needs one given. The part written stays, and the
        // next append puts a newline after it.
        errno = ENOSPC;
        fail("the journal line was cut short in", file_);
    }
    if (::fsync(fd) != 0) {
        fail("cannot sync the journal", file_);
    }
}

void Journal::read(const std::function<void(nlohmann::ordered_json&& entry)>& visit,
                   const std::function<void(const std::string& message)>& warn) const {
    std::ifstream in(file_, std::ios::binary);
    if (!in) {
        std::error_code missing;
        if (!std::filesystem::exists(file_, missing) && !missing) {
            return;
        }
        fail("cannot read the journal", file_);
    }
    std::size_t number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        // Blank lines are skipped without a warning but still counted, so the number in a warning
        // matches the line in the file.
        if (line.find_first_not_of(" \t\r") == std::string::npos) {
            continue;
        }
        nlohmann::ordered_json entry = nlohmann::ordered_json::parse(line, nullptr, false);
        // With exceptions off, a broken line parses to a discarded value, which is no object;
        // valid JSON such as 42 is turned away here too.
        if (!entry.is_object()) {
            warn("line " + std::to_string(number) + " of the journal " + file_.string() +
                 " is damaged (cut short by a kill?) and was skipped");
            continue;
        }
        visit(std::move(entry));
    }
    if (in.bad()) {
        fail("cannot read the journal", file_);
    }
}

std::string new_request_id() {
    // Atomic, so two threads never get the same number; the process id separates programs started
    // within the same second.
    static std::atomic<unsigned long> sequence{0};
    return local_time("%Y%m%dT%H%M%S") + "-" + std::to_string(::getpid()) + "-" +
           std::to_string(++sequence);
}

}  // namespace kestrune::receipt
