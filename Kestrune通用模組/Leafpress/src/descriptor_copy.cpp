/*
 * Copies a file in pieces of up to 64 KiB, keeping its own position and retrying interrupted
 * calls.
 */
#include "descriptor_copy.h"

#include <unistd.h>

#include <cerrno>

namespace leafpress {

CopyFailure copy_contents(int from, int to) {
    char buffer[1 << 16];
    off_t at = 0;
    for (;;) {
        const ssize_t got = ::pread(from, buffer, sizeof buffer, at);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return {CopyFailure::Side::reading, errno};
        }
        if (got == 0) {
            break;
        }
        // pwrite may take fewer bytes than asked, so the rest is offered again at its matching
        // offset.
        for (ssize_t done = 0; done < got;) {
            const ssize_t written =
                ::pwrite(to, buffer + done, static_cast<size_t>(got - done), at + done);
            if (written < 0 && errno == EINTR) {
                continue;
            }
            if (written < 0) {
                return {CopyFailure::Side::writing, errno};
            }
            done += written;
        }
        at += got;
    }
    // Drops what a longer old file leaves behind: 100 bytes copied over 150 leave 100.
    if (::ftruncate(to, at) != 0) {
        return {CopyFailure::Side::writing, errno};
    }
    return {};
}

}  // namespace leafpress
