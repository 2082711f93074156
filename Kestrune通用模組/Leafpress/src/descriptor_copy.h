// A whole file copied from one open descriptor to another: how the service takes the caller's
// document into its private copy, and how the office helper takes the document it is handed into
// its work folder and its PDF into the caller's file. Neither side is ever opened by name here.
//
// Thread-safe: positioned reads and writes only, so the descriptors' offsets are left alone.
#pragma once

namespace leafpress {

struct CopyFailure {
    enum class Side { none, reading, writing };
    Side side = Side::none;
    int error = 0;  // errno of the failure

    explicit operator bool() const { return side != Side::none; }
};

// Copies everything in the file open at `from`, from its start, to the start of the file open at
// `to`, and cuts `to` to that length. Nothing is flushed. On failure `to` holds part of the bytes;
// the result says which side failed and why.
CopyFailure copy_contents(int from, int to);

}  // namespace leafpress
