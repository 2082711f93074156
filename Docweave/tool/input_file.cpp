#include "Docweave/tool/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "Docweave/package/error.h"
#include "common/drive_path.h"
#include "common/file_kind.h"
#include "common/standard_streams.h"

namespace docweave::tool {

namespace {

// Standard input, read to its end (a pipe or a terminal waits for its writer); at most
// kind.max_size bytes.
std::string read_standard_input(const InputKind& kind) {
    const std::string what = "the " + std::string(kind.name) + " on standard input";
    std::string text;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t read = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (read < 0 && errno == EINTR) {
            continue;
        }
        if (read < 0) {
            throw DocweaveError("cannot read " + what + ": " + std::strerror(errno));
        }
        if (read == 0) {
            return text;
        }
        if (text.size() + static_cast<std::size_t>(read) > kind.max_size) {
            throw DocweaveError("cannot read " + what + ": it holds more than the " +
                                std::to_string(kind.max_size) + " bytes " + std::string(kind.one) +
                                " may have");
        }
        text.append(buffer, static_cast<std::size_t>(read));
    }
}

}  // namespace

std::string read_input_file(std::string_view path, const InputKind& kind) {
    if (kestrune::names_standard_stream(path)) {
        return read_standard_input(kind);
    }
    const std::string what = "the " + std::string(kind.name) + " " + std::string(path);
    // Non-blocking: opening a FIFO must not wait for a writer before it is refused.
    const int fd =
        ::open(kestrune::map_drive_path(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        throw DocweaveError("cannot read " + what + ": " + std::strerror(errno));
    }
    const std::unique_ptr<int, void (*)(int*)> closer(new int(fd), [](int* open) {
        ::close(*open);
        delete open;
    });
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        throw DocweaveError("cannot read " + what + ": " + std::strerror(errno));
    }
    if (!S_ISREG(status.st_mode)) {
        throw DocweaveError("cannot read " + what + ": it is " +
                            kestrune::file_kind(status.st_mode) + ", not a regular file");
    }
    if (static_cast<std::uintmax_t>(status.st_size) > kind.max_size) {
        throw DocweaveError("cannot read " + what + ": it holds " + std::to_string(status.st_size) +
                            " bytes, more than the " + std::to_string(kind.max_size) + " " +
                            std::string(kind.one) + " may have");
    }
    std::string text(static_cast<std::size_t>(status.st_size) + 1, '\0');
    std::size_t got = 0;
    while (got < text.size()) {
        const ssize_t read = ::read(fd, text.data() + got, text.size() - got);
        if (read < 0 && errno == EINTR) {
            continue;
        }
        if (read < 0) {
            throw DocweaveError("cannot read " + what + ": " + std::strerror(errno));
        }
        if (read == 0) {
            break;
        }
        got += static_cast<std::size_t>(read);
    }
    if (got > static_cast<std::size_t>(status.st_size)) {
        throw DocweaveError("cannot read " + what + ": it grew while it was read");
    }
    text.resize(got);
    return text;
}

}  // namespace docweave::tool
