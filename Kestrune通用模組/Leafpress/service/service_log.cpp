/*
 * Appends time-stamped lines to the log through standard error, which the constructor points at
 * the file together with standard output. No other descriptor is kept, so start_file() changes
 * files by renaming the old one and pointing both streams at a new one. write() holds mutex_ over
 * the line and the size check.
 */
#include "service_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <stdexcept>
#include <string>

namespace leafpress {
namespace {

// In bytes, 1048576; a file of exactly this size still counts as not full.
constexpr off_t kFullSize = 1 << 20;

off_t size_of(int fd) {
    struct stat status {};
    // A size that cannot be read counts as 0 and so never starts a new file.
    return ::fstat(fd, &status) == 0 ? status.st_size : 0;
}

}  // namespace

ServiceLog::ServiceLog(std::filesystem::path file) : file_(std::move(file)) {
    const int fd = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) {
        throw std::runtime_error("cannot open the log " + file_.string() + ": " +
                                 std::strerror(errno));
    }
    const bool full = size_of(fd) > kFullSize;
    ::dup2(fd, STDOUT_FILENO);
    ::dup2(fd, STDERR_FILENO);
    ::close(fd);
    if (full) {
        // The size was measured above, so the check is skipped. Both streams already point at the
        // old file, which stays in use if the rename fails.
        start_file(true);
    }
}

void ServiceLog::start_file(bool always) {
    if (!always && size_of(STDERR_FILENO) <= kFullSize) {
        return;
    }
    std::filesystem::path older = file_;
    older += ".1";
    if (::rename(file_.c_str(), older.c_str()) != 0) {
        return;  // keep writing where we are
    }
    const int fd = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    // Open descriptors follow a renamed file: if no new one can be opened, lines go on into the
    // ".1" file.
    if (fd >= 0) {
        ::dup2(fd, STDOUT_FILENO);
        ::dup2(fd, STDERR_FILENO);
        ::close(fd);
    }
}

void ServiceLog::write(std::string_view line) noexcept {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char stamp[32];
    const std::size_t stamp_size = std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S ", &local);
    try {
        std::string text(stamp, stamp_size);
        text += line;
        text += '\n';
        const std::lock_guard lock(mutex_);
        // One write per line: lines of several threads never interleave.
        for (std::size_t done = 0; done < text.size();) {
            const ssize_t written = ::write(STDERR_FILENO, text.data() + done, text.size() - done);
            if (written < 0 && errno == EINTR) {
                continue;
            }
            if (written <= 0) {
                return;
            }
            // A write may take only part of the line; the next round sends the rest.
            done += static_cast<std::size_t>(written);
        }
        // Checked after the line and still under the lock, so no line is split between two files.
        start_file(false);
    } catch (...) {
        // Out of memory while logging: the line is lost, the service goes on.
    }
}

std::string seconds_since(std::chrono::steady_clock::time_point start) {
    const std::chrono::duration<double> taken = std::chrono::steady_clock::now() - start;
    char text[32];
    std::snprintf(text, sizeof text, "%.2f s", taken.count());
    return text;
}

}  // namespace leafpress
