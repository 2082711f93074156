// The tool's input files (a queue, a merge's records): read whole, refused before anything is
// read when they cannot be what a user meant.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace docweave::tool {

// What an input file is called in messages, and how large one may be.
struct InputKind {
    std::string_view name;    // "queue file": "cannot read the queue file q.json: ..."
    std::string_view one;     // "a queue": "... more than the 67108864 a queue may have"
    std::uintmax_t max_size;  // bytes
};

// The text of the file at `path` (a "C:/..." text mapped to this machine's folder), or of standard
// input, read to its end, when `path` is "-" (at most kind.max_size bytes there too). Only a
// regular file of at most kind.max_size bytes is read: a FIFO (never waited on), a device or a
// folder is refused before anything is read from it, and so is a larger file, or one that grows
// while it is read. Throws DocweaveError naming the file and the cause.
std::string read_input_file(std::string_view path, const InputKind& kind);

}  // namespace docweave::tool
