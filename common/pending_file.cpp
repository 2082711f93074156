/*
 * Saves files by writing a hidden sibling and renaming it over the target. The constructor creates
 * the sibling, write() fills it through fd_, and commit_all() closes and flushes every file before
 * the first rename, then flushes the folders. path_ is the ownership mark: while it is set, the
 * destructor or the failure path unlinks that name, and it is emptied as soon as the name is no
 * longer ours. flush() must come before rename_to_target(), because the check after the rename
 * compares the target with the device and inode that flush() recorded.
 */
#include "common/pending_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <random>
#include <system_error>
#include <vector>

#include "common/file_kind.h"

namespace kestrune {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kSuffix = ".tmp";
constexpr std::size_t kHexDigits = 16;

// Takes the error as a parameter because callers often clean up first, and those calls may
// overwrite errno.
[[noreturn]] void fail(const fs::path& target, const std::string& step, int error) {
    throw std::system_error(error, std::generic_category(),
                            "cannot save \"" + target.string() + "\": " + step);
}

// A bare name such as "a.docx" has an empty parent path, which cannot be opened as a folder, hence
// ".".
fs::path folder_of(const fs::path& target) {
    return target.has_parent_path() ? target.parent_path() : fs::path(".");
}

fs::path temporary_name(const fs::path& target) {
    // One generator per thread, so threads that save at the same time share no state and need no
    // lock.
    static thread_local std::mt19937_64 random{std::random_device{}()};
    char digits[kHexDigits + 1];
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(random()));
    return folder_of(target) / ("." + target.filename().string() + "." + digits + ".tmp");
}

// Opens `path` read-only and flushes it; errno of the failure, or 0. `status`, when given,
// receives what was flushed.
int sync_path(const fs::path& path, int flags, struct stat* status = nullptr) {
    // Flushing through a read-only descriptor is enough: fsync writes out the file's data,
    // whichever descriptor wrote it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | flags);
    if (fd < 0) {
        return errno;
    }
    // errno is read before close(), which may change it.
    int result = ::fsync(fd) == 0 ? 0 : errno;
    if (result == 0 && status != nullptr && ::fstat(fd, status) != 0) {
        result = errno;
    }
    ::close(fd);
    return result;
}

// Renames `from` to `to` unless `to` exists; errno of the failure, or 0.
int rename_exclusively(const fs::path& from, const fs::path& to) {
    // The kernel checks and renames in one step, so no other process can create the target in
    // between, as it could after a separate existence test.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return errno;
    }
    // A file system without RENAME_NOREPLACE: a hard link fails when the name exists.
    if (::link(from.c_str(), to.c_str()) != 0) {
        return errno;
    }
    ::unlink(from.c_str());
    return 0;
}

}  // namespace

PendingFile::PendingFile(fs::path target) : target_(std::move(target)) {
    // Only a name collision (EEXIST) leads to another attempt with new digits; other errors end
    // the loop at once. O_EXCL makes an existing file or link under that name a collision instead
    // of opening it.
    for (int attempt = 0; attempt < 16 && fd_ < 0; ++attempt) {
        path_ = temporary_name(target_);
        // 0666 less the umask, as for any new file; a replaced file's bits are copied below.
        fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd_ < 0 && errno != EEXIST) {
            const int error = errno;
            path_.clear();
            fail(target_, "cannot create a temporary file in its folder", error);
        }
    }
    if (fd_ < 0) {
        path_.clear();
        fail(target_, "cannot create a temporary file in its folder", EEXIST);
    }
    struct stat existing {};
    // A target that does not exist makes stat fail, which leaves the default permissions. The mask
    // 07777 keeps the permission, set-id and sticky bits and drops the file type.
    if (::stat(target_.c_str(), &existing) == 0 && ::fchmod(fd_, existing.st_mode & 07777) != 0) {
        const int error = errno;
        // The destructor does not run for an object whose constructor throws, so the descriptor
        // and the file are removed by hand.
        close_descriptor();
        ::unlink(path_.c_str());
        path_.clear();
        fail(target_, "cannot give the temporary file the permissions of the old one", error);
    }
}

PendingFile::PendingFile(PendingFile&& other) noexcept
    : target_(std::move(other.target_)), path_(std::move(other.path_)), fd_(other.fd_) {
    // Leaves the source owning nothing, so its destructor neither closes the descriptor nor
    // unlinks the file that moved here.
    other.path_.clear();
    other.fd_ = -1;
}

PendingFile::~PendingFile() {
    close_descriptor();
    if (!path_.empty()) {
        ::unlink(path_.c_str());
    }
}

void PendingFile::close_descriptor() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

void PendingFile::write(std::string_view bytes) {
    if (fd_ < 0) {
        fail(target_, "the temporary file is closed", EBADF);
    }
    // write() may take fewer bytes than offered: if 4 of 10 are taken, the next round offers the
    // remaining 6. An interrupted call is repeated with the same bytes.
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail(target_, "cannot write the temporary file", errno);
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

void PendingFile::flush() {
    // Through the path, not our descriptor: another writer may have renamed its file over ours.
    // Never through a link, though: whoever may write in the folder may put one there.
    if (fd_ >= 0) {
        const int closed = ::close(fd_) == 0 ? 0 : errno;
        fd_ = -1;
        if (closed != 0) {
            fail(target_, "cannot close the temporary file", closed);
        }
    }
    struct stat flushed {};
    // O_NONBLOCK keeps the open from waiting for a writer if a FIFO stands under the name;
    // O_NOFOLLOW turns a symbolic link into ELOOP, which is reported below by its kind.
    if (const int error = sync_path(path_, O_NOFOLLOW | O_NONBLOCK, &flushed); error != 0) {
        struct stat found {};
        if (error == ELOOP && ::lstat(path_.c_str(), &found) == 0) {
            fail(target_, "the temporary file was replaced by " + file_kind(found.st_mode), error);
        }
        fail(target_, "cannot flush the temporary file", error);
    }
    // A folder can be opened and flushed much like a file, so success above does not prove a
    // regular file.
    if (!S_ISREG(flushed.st_mode)) {
        fail(target_, "the temporary file was replaced by " + file_kind(flushed.st_mode), EINVAL);
    }
    flushed_device_ = flushed.st_dev;
    flushed_inode_ = flushed.st_ino;
}

void PendingFile::check_target_is_flushed_file() {
    struct stat renamed {};
    // lstat looks at the name itself: a link that points to the right file still counts as a
    // replacement.
    if (::lstat(target_.c_str(), &renamed) != 0 || renamed.st_dev != flushed_device_ ||
        renamed.st_ino != flushed_inode_) {
        // Swapped between the flush and the rename: what took the target's name is not ours.
        ::unlink(target_.c_str());
        fail(target_, "the temporary file was replaced while it was saved", EINVAL);
    }
}

void PendingFile::rename_to_target(Existing existing) {
    const int error = existing == Existing::refuse
                          ? rename_exclusively(path_, target_)
                          : (::rename(path_.c_str(), target_.c_str()) == 0 ? 0 : errno);
    if (error != 0) {
        fail(target_,
             error == EEXIST ? "a file of that name exists already"
                             : "cannot rename the temporary file to it",
             error);
    }
    // The temporary name is given up before the check, so a failure there does not make later
    // cleanup unlink a name that is no longer ours.
    path_.clear();
    check_target_is_flushed_file();
}

void PendingFile::commit(Existing existing) {
    commit_all({this}, existing);
}

void PendingFile::commit_all(std::initializer_list<PendingFile*> files, Existing existing) {
    std::vector<const PendingFile*> renamed;
    try {
        // Flushing all files first means that a full disk or a replaced temporary file is found
        // while no target has changed yet.
        for (PendingFile* file : files) {
            file->flush();
        }
        for (PendingFile* file : files) {
            file->rename_to_target(existing);
            // Recorded only after the rename succeeded, so the rollback cannot remove a file that
            // made the rename fail with EEXIST.
            renamed.push_back(file);
        }
    } catch (...) {
        // Under refuse, the renamed targets did not exist before, so unlinking them restores the
        // old state. Under replace the old contents are already gone, and the new files stay.
        if (existing == Existing::refuse) {
            for (const PendingFile* done : renamed) {
                ::unlink(done->target_.c_str());
            }
        }
        for (PendingFile* file : files) {
            file->close_descriptor();
            // Files that were already renamed have an empty path_ and are skipped here.
            if (!file->path_.empty()) {
                ::unlink(file->path_.c_str());
                file->path_.clear();
            }
        }
        throw;
    }
    std::vector<fs::path> folders;
    for (const PendingFile* file : files) {
        fs::path folder = folder_of(file->target_);
        // Files that share a folder need one flush: "/srv/a.docx" and "/srv/b.docx" flush "/srv"
        // once.
        if (std::find(folders.begin(), folders.end(), folder) == folders.end()) {
            sync_folder(folder);
            folders.push_back(std::move(folder));
        }
    }
}

void replace_file(const fs::path& target, std::string_view bytes) {
    // If write() or commit() throws, this object's destructor removes what is left of the
    // temporary file.
    PendingFile file(target);
    file.write(bytes);
    file.commit(Existing::replace);
}

void sync_folder(const fs::path& folder) {
    const int error = sync_path(folder, O_DIRECTORY);
    // Some file systems cannot flush a folder (EINVAL); their renames are as durable as they get.
    if (error != 0 && error != EINVAL) {
        throw std::system_error(error, std::generic_category(),
                                "cannot flush the folder \"" + folder.string() + "\"");
    }
}

std::optional<std::string> pending_target_name(std::string_view file_name) {
    // "." + name + "." + 16 hex digits + ".tmp", with a name of at least one character.
    constexpr std::size_t kTail = 1 + kHexDigits + kSuffix.size();
    if (file_name.size() < 1 + 1 + kTail || file_name.front() != '.' ||
        !file_name.ends_with(kSuffix)) {
        return std::nullopt;
    }
    // Counted from the end, so dots inside the target's name do no harm. The tail is 1 + 16 + 4 =
    // 21 characters; ".a.docx.3f9c0a7d12e4b6f8.tmp" has 28, so dot is 7 and the name is the 6
    // characters from index 1, "a.docx".
    const std::size_t dot = file_name.size() - kTail;
    if (file_name[dot] != '.') {
        return std::nullopt;
    }
    for (const char c : file_name.substr(dot + 1, kHexDigits)) {
        // Upper-case digits are refused because temporary_name() prints lower-case ones.
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return std::nullopt;
        }
    }
    return std::string(file_name.substr(1, dot - 1));
}

}  // namespace kestrune
