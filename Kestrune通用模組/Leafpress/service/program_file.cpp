#include "program_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <system_error>

namespace leafpress {

namespace fs = std::filesystem;

ProgramFile::ProgramFile() : path_(fs::read_symlink("/proc/self/exe")) {
    // The link's target names the file; stat through the link gives the file being run even
    // when its name has been taken away meanwhile.
    struct stat running {};
    if (::stat("/proc/self/exe", &running) != 0) {
        throw fs::filesystem_error("cannot tell which file this program runs from",
                                   "/proc/self/exe",
                                   std::error_code(errno, std::generic_category()));
    }
    device_ = running.st_dev;
    inode_ = running.st_ino;
}

bool ProgramFile::replaced() const noexcept {
    struct stat now {};
    if (::stat(path_.c_str(), &now) != 0) {
        return true;  // removed (or no longer reachable: the same for a caller that looks it up)
    }
    return now.st_dev != device_ || now.st_ino != inode_;
}

}  // namespace leafpress
