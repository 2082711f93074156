/*
 * Claims a fresh name beside the target by creating an empty file, which is then filled through
 * path(). commit() renames it and must come only after the writing is finished. While committed_
 * is false the destructor unlinks the file, so an early return or a throw cleans up too.
 */
#include "pending_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <stdexcept>
#include <string>

namespace leafpress {
namespace {

// Twelve digits of 16 kinds allow 16^12 names, about 2.8e14, so a clash is rare.
std::string random_suffix() {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::random_device random;
    std::string suffix;
    for (int i = 0; i < 12; ++i) {
        suffix += kDigits[random() % 16];
    }
    return suffix;
}

}  // namespace

PendingFile::PendingFile(const std::filesystem::path& target) : target_(target) {
    const std::filesystem::path folder = target.parent_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        // Staying in the target's folder keeps the rename within one directory. A target without a
        // folder gives an empty one, and so the current directory.
        const std::filesystem::path candidate = folder / (".leafpress-" + random_suffix() + ".pdf");
        // 0666 before the umask: the PDF gets the permissions any new file of the user gets.
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            path_ = candidate;
            return;
        }
        // Only a name already in use is worth another try; other errors end the search at once.
        if (errno != EEXIST) {
            const int error = errno;
            if (error == ENOENT || error == ENOTDIR) {
                throw std::runtime_error("the output folder " + folder.string() +
                                         " does not exist");
            }
            throw std::runtime_error("cannot create a file in " + folder.string() + ": " +
                                     std::strerror(error));
        }
    }
    throw std::runtime_error("cannot find a free temporary name in " + folder.string());
}

PendingFile::~PendingFile() {
    if (!committed_) {
        ::unlink(path_.c_str());
    }
}

void PendingFile::commit() {
    if (std::rename(path_.c_str(), target_.c_str()) != 0) {
        throw std::runtime_error("cannot move the finished PDF to its name: " +
                                 std::string(std::strerror(errno)));
    }
    committed_ = true;
}

}  // namespace leafpress
