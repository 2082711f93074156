#include "Sealwright/tool/tool_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>

namespace sealwright::tool {
namespace {

[[noreturn]] void fail_on_file(const std::string& what, const std::string& path, int error) {
    throw std::runtime_error(what + " \"" + path + "\": " + std::strerror(error));
}

// Creates `path` (which must not exist) with `mode` and writes `bytes` to it.
void write_new_file(const std::string& path, std::string_view bytes, mode_t mode) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) {
        fail_on_file(errno == EEXIST ? "refusing to overwrite the existing file" : "cannot create",
                     path, errno);
    }
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            const int error = written < 0 ? errno : EIO;
            ::close(fd);
            ::unlink(path.c_str());
            fail_on_file("cannot write", path, error);
        }
        done += static_cast<size_t>(written);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        const int error = errno;
        ::unlink(path.c_str());
        fail_on_file("cannot write", path, error);
    }
}

}  // namespace

std::string read_input_text() {
    std::string text{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
    if (std::cin.bad()) {
        throw std::runtime_error("cannot read standard input");
    }
    if (text.ends_with("\r\n")) {
        text.resize(text.size() - 2);
    } else if (text.ends_with('\n')) {
        text.pop_back();
    }
    return text;
}

std::string read_key_file(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        fail_on_file("cannot open the key file", path, errno);
    }
    std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (file.bad()) {
        fail_on_file("cannot read the key file", path, errno);
    }
    return bytes;
}

void write_new_key_files(const std::string& private_path, std::string_view private_pem,
                         const std::string& public_path, std::string_view public_pem) {
    write_new_file(private_path, private_pem, S_IRUSR | S_IWUSR);
    try {
        write_new_file(public_path, public_pem, S_IRUSR | S_IWUSR | S_IRGRP | S_IROTH);
    } catch (...) {
        ::unlink(private_path.c_str());
        throw;
    }
}

}  // namespace sealwright::tool
