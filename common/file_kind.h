// What a file that is not the regular file a program wanted is, in words for a message:
// "a FIFO", "a folder", "a character device" ... ("it is a FIFO, not a regular file").
#pragma once

#include <sys/stat.h>

#include <string>

namespace kestrune {

// `mode` as lstat/fstat give it.
inline std::string file_kind(mode_t mode) {
    if (S_ISREG(mode)) {
        return "a regular file";
    }
    if (S_ISDIR(mode)) {
        return "a folder";
    }
    if (S_ISLNK(mode)) {
        return "a symbolic link";
    }
    if (S_ISFIFO(mode)) {
        return "a FIFO";
    }
    if (S_ISCHR(mode)) {
        return "a character device";
    }
    if (S_ISBLK(mode)) {
        return "a block device";
    }
    return S_ISSOCK(mode) ? "a socket" : "not a file";
}

}  // namespace kestrune
