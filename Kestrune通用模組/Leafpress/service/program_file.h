// The file this process runs from, and whether the file at its path is still that one.
//
// A newer install replaces the service's program (dpkg renames the new file over the old one)
// or a purge removes it; a service still running the old file would go on converting with the
// old office helper and settings for programs of the new install. The server asks replaced()
// before taking each document and on a timer, and stops when it is true: the next caller then
// starts the program now installed.
//
// Thread rule: replaced() from any thread (it only reads what the constructor stored).
#pragma once

#include <sys/types.h>

#include <filesystem>

namespace leafpress {

class ProgramFile {
  public:
    // The running program's file (/proc/self/exe): its path and its identity (device and
    // inode). Throws std::filesystem::filesystem_error when it cannot be told.
    ProgramFile();

    const std::filesystem::path& path() const { return path_; }

    // True when nothing is at the path any more, or another file is (another device or inode).
    bool replaced() const noexcept;

  private:
    std::filesystem::path path_;
    dev_t device_ = 0;
    ino_t inode_ = 0;
};

}  // namespace leafpress
