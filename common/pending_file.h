// Files that take their final name only once they are complete.
//
// A PendingFile is written beside its target under a hidden temporary name; commit() flushes it
// to the disk, renames it to the target and flushes the folder, so a crash, a kill or a full
// disk at any moment leaves either the old state or the whole new file under the target's name,
// never a part of it. Until committed, the destructor removes the temporary file again: a failed
// save rolls back by itself.
//
// Temporary names: "." + the target's file name + "." + 16 hexadecimal digits + ".tmp", e.g.
// ".20250104-003-王小明.pdf.3f9c0a7d12e4b6f8.tmp". Hidden, in the target's folder (the same file
// system, so the rename is atomic), and recognisable by pending_target_name(), so a program can
// sweep the leftovers a kill left behind. Only a kill (SIGKILL, power loss) leaves one.
//
// Errors are std::system_error; what() names the target and the step that failed, e.g.
// "cannot save \"/srv/a.docx\": cannot create a temporary file in its folder: Permission denied".
//
// This is the one place that speaks POSIX for atomic saves; a Windows build replaces
// pending_file.cpp (ReplaceFileW, MoveFileExW with MOVEFILE_WRITE_THROUGH).
//
// Thread rule: a PendingFile belongs to one thread at a time; different files are independent.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace kestrune {

// What a commit does when the target already exists.
enum class Existing {
    replace,  // the new file takes the name; the old one is gone (its permission bits are kept)
    refuse,   // the commit fails and the target stays as it was
};

class PendingFile {
  public:
    // Creates the temporary file beside `target`, empty and exclusively, with the permission bits
    // of an existing target (else those of any new file: 0666 less the umask). Throws
    // std::system_error when the folder is missing or not writable.
    explicit PendingFile(std::filesystem::path target);
    // Removes the temporary file unless it was committed. Never throws.
    ~PendingFile();
    PendingFile(PendingFile&& other) noexcept;
    PendingFile& operator=(PendingFile&&) = delete;
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    const std::filesystem::path& target() const { return target_; }
    // The temporary file. Another writer (a library, another process) may write it by this path,
    // also by renaming a regular file of its own over it: commit() flushes whatever regular file
    // stands there. A writer in another process is better given descriptor(): a name can be
    // swapped for a link by anyone who may write in the folder, the descriptor cannot.
    const std::filesystem::path& path() const { return path_; }
    // The descriptor the temporary file was created with (open for writing, at its end after
    // write()); -1 once committed. It stays this object's: a user must not close it.
    int descriptor() const { return fd_; }

    // Appends `bytes` to the temporary file.
    void write(std::string_view bytes);

    // Flushes the temporary file, renames it to the target and flushes the folder. On failure
    // the temporary file is removed and the target is as it was. What stands under the temporary
    // name must be a regular file: a symbolic link or anything else put there meanwhile fails
    // the commit ("the temporary file was replaced by ..."), and so does a swap between the flush
    // and the rename, so the target never becomes a link.
    void commit(Existing existing = Existing::replace);

    // Commits `files` as one step: each is flushed, then each is renamed in the order given, then
    // their folders are flushed. On failure every temporary file is removed; with
    // Existing::refuse the targets this call created before the failure are removed too, so
    // either all files take their names or none does.
    // REQUIRES: no file of `files` is committed yet.
    static void commit_all(std::initializer_list<PendingFile*> files, Existing existing);

  private:
    void flush();
    void rename_to_target(Existing existing);
    void check_target_is_flushed_file();
    void close_descriptor();

    std::filesystem::path target_;
    std::filesystem::path path_;  // empty once committed (or moved from)
    int fd_ = -1;
    // What flush() found under the temporary name (device, inode), so that the rename is known
    // to have moved that file.
    dev_t flushed_device_ = 0;
    ino_t flushed_inode_ = 0;
};

// Writes `bytes` to `target` through a PendingFile: the whole new file or the old one, never a
// mix. Throws std::system_error as PendingFile does.
void replace_file(const std::filesystem::path& target, std::string_view bytes);

// Flushes a folder's entries (new names, renames, removals) to the disk. Throws std::system_error
// when the folder cannot be opened or flushed; a file system that cannot flush folders is fine.
void sync_folder(const std::filesystem::path& folder);

// The target's file name when `file_name` is a PendingFile's temporary name, e.g.
// ".a.docx.3f9c0a7d12e4b6f8.tmp" -> "a.docx"; nullopt for any other name.
std::optional<std::string> pending_target_name(std::string_view file_name);

}  // namespace kestrune
