#include "host/journal.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <ctime>
#include <system_error>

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
    const int fd = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        fail("cannot open the journal", file_);
    }
    const FileDescriptor guard{fd};
    // One write for the whole line: appends from two programs never interleave inside a line.
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0) {
        fail("cannot write to the journal", file_);
    }
    if (static_cast<std::size_t>(written) != text.size()) {
        errno = ENOSPC;
        fail("the journal line was cut short in", file_);
    }
    if (::fsync(fd) != 0) {
        fail("cannot sync the journal", file_);
    }
}

std::string new_request_id() {
    static std::atomic<unsigned long> sequence{0};
    return local_time("%Y%m%dT%H%M%S") + "-" + std::to_string(::getpid()) + "-" +
           std::to_string(++sequence);
}

}  // namespace kestrune::receipt
