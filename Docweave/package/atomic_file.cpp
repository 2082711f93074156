/*
 * Saves bytes under a sibling temporary name and moves that file onto the target in one rename.
 * The TemporaryFile object owns both the descriptor and the name, so a throw at a later step
 * closes and unlinks through its destructor. The steps run in a fixed order: create, copy
 * permissions, write, flush, close, rename, and only then keep().
 */
#include "Docweave/package/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

#include "Docweave/package/error.h"

namespace docweave {
namespace {

[[noreturn]] void fail(const std::filesystem::path& target, const std::string& what, int error) {
    throw DocweaveError("cannot save \"" + target.string() + "\": " + what + ": " +
                        std::strerror(error));
}

std::filesystem::path temporary_name(const std::filesystem::path& target) {
    static thread_local std::mt19937_64 random{std::random_device{}()};
    char suffix[20];
    std::snprintf(suffix, sizeof suffix, "%016llx", static_cast<unsigned long long>(random()));
    // A bare "receipt.docx" has no parent path, so "." stands in. Staying in the target's folder
    // keeps the later rename within one filesystem.
    const std::filesystem::path folder =
        target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    // A hidden name beside the target, e.g. ".receipt.docx.3f9c0a7d12e4b6f8.tmp".
    std::string name = ".";
    name += target.filename().string();
    name += '.';
    name += suffix;
    name += ".tmp";
    return folder / name;
}

// Removes the temporary file unless released; closes its descriptor.
class TemporaryFile {
  public:
    explicit TemporaryFile(const std::filesystem::path& target) {
        // Only a name collision (EEXIST) is retried, up to 16 names; another error ends the loop
        // at once.
        for (int attempt = 0; attempt < 16 && fd_ < 0; ++attempt) {
            path_ = temporary_name(target);
            // 0666 less the umask, as for any new file; a replaced file's bits are copied below.
            fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd_ < 0 && errno != EEXIST) {
                const int error = errno;
                path_.clear();
                fail(target, "cannot create a temporary file in its folder", error);
            }
        }
        if (fd_ < 0) {
            path_.clear();
            fail(target, "cannot create a temporary file in its folder", EEXIST);
        }
        struct stat existing {};
        // A failed stat, as for a new target, leaves the umask's mode. The mask drops the file
        // type bits: 0100640 becomes 0640.
        if (::stat(target.c_str(), &existing) == 0 &&
            ::fchmod(fd_, existing.st_mode & 07777) != 0) {
            const int error = errno;
            // The destructor does not run when a constructor throws, so cleanup is called by hand,
            // after errno is saved.
            discard();
            fail(target, "cannot give the temporary file the permissions of the old one", error);
        }
    }
    ~TemporaryFile() { discard(); }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    int fd() const { return fd_; }
    const std::filesystem::path& path() const { return path_; }

    // Closes the descriptor; returns errno of a failed close, or 0.
    int close() {
        const int result = ::close(fd_);
        // Cleared even when close fails, so discard() cannot close a descriptor number that may
        // since have been reused.
        fd_ = -1;
        return result == 0 ? 0 : errno;
    }
    void keep() { path_.clear(); }

  private:
    void discard() {
        if (fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
        }
        if (!path_.empty()) {
            ::unlink(path_.c_str());
            path_.clear();
        }
    }

    std::filesystem::path path_;
    int fd_ = -1;
};

}  // namespace

void replace_file(const std::filesystem::path& target, std::string_view bytes) {
    TemporaryFile temporary(target);
    // write may take fewer bytes than offered: if 4 of 10 go out, the next round sends the other
    // 6. Empty input skips the loop and gives an empty file.
    while (!bytes.empty()) {
        const ssize_t written = ::write(temporary.fd(), bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail(target, "cannot write the temporary file", errno);
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    // Flushing before the rename keeps a crash from leaving the target's name on data that never
    // reached the disk.
    if (::fsync(temporary.fd()) != 0) {
        fail(target, "cannot flush the temporary file", errno);
    }
    if (const int error = temporary.close(); error != 0) {
        fail(target, "cannot close the temporary file", error);
    }
    if (::rename(temporary.path().c_str(), target.c_str()) != 0) {
        fail(target, "cannot rename the temporary file over it", errno);
    }
    // After the rename the temporary name is gone, so the destructor must have nothing to unlink.
    temporary.keep();
}

}  // namespace docweave
