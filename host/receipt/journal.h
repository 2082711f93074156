// The receipt journal: one JSON object per line, appended to "receipt-journal.jsonl" in the
// output folder. Each request leaves two lines with the same "id": "received" with the request
// itself (in the form `--request` reads, so a failed receipt can be issued again from it) and,
// once the request was read, the two files the receipt is going to have, written before any
// document is made; and then its outcome: "issued" with the two files, "failed" with the reason,
// or "interrupted" (written by the next start when the program was killed or the machine stopped
// in the middle; receipt_folder.h). An issued receipt may then have "printed" lines (with the
// printer and the print job) and "print failed" lines (with the printer and the reason), one for
// each time it was printed (receipt_printer.h); these may be appended by a program that does not
// hold the folder.
//
//   {"time":"2025-01-04T10:30:15+0800","id":"20250104T103015-4711-1","event":"received",
//    "request":{...},"docx":"...","pdf":"..."}
//   {"time":"...","id":"20250104T103015-4711-1","event":"issued","docx":"...","pdf":"..."}
//   {"time":"...","id":"20250104T103016-4711-2","event":"failed","reason":"..."}
//   {"time":"...","id":"20250104T103017-4712-1","event":"interrupted"}
//   {"time":"...","id":"20250104T103015-4711-1","event":"printed","printer":"櫃檯","job":17}
//   {"time":"...","id":"20250104T103015-4711-1","event":"print failed","printer":"櫃檯",
//    "reason":"..."}
//
// A request issued again (from the book or `--reissue`: a failed, interrupted or voided one)
// carries "reissue_of": the id of the request it repeats, in its "received" line.
//
// An issued receipt taken back (作廢, host/book/receipt_void.h) gets a "voided" line with the
// reason and the copy of its PDF marked 作廢; its files stay:
//
//   {"time":"...","id":"20250104T103015-4711-1","event":"voided","reason":"單價打錯",
//    "pdf":".../20250104-001-王小明-作廢.pdf"}
//
// Every line is written with one append and then synced to the disk, so a crash or a full disk
// cannot leave a request unrecorded once append() has returned. A kill in the middle of an append
// can leave a line without its newline ("torn"): the next append ends it first, so the torn line
// spoils only itself, and the reader skips it with a warning.
#pragma once

#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace kestrune::receipt {

class Journal {
  public:
    static constexpr const char* kFileName = "receipt-journal.jsonl";

    // The journal of `folder` (the file need not exist yet).
    explicit Journal(std::filesystem::path folder) : file_(std::move(folder) / kFileName) {}

    // Appends `entry` with "time" (local time, ISO 8601) put first, on a line of its own (a torn
    // last line is ended first); an entry that has a "time" of its own (a line moved from another
    // folder's journal) keeps it. Creates the folder and the file when missing. Throws
    // std::system_error when the line cannot be written and synced, and when the journal is a
    // symbolic link (the message says so; nothing is written through it).
    void append(const nlohmann::ordered_json& entry) const;

    // Calls `visit` with every line that holds a JSON object, in order. A line that does not (a
    // torn line, damage) is skipped and named through `warn` with its line number; blank lines are
    // passed over. A missing journal has no lines. Throws std::system_error when the file exists
    // but cannot be read.
    void read(const std::function<void(nlohmann::ordered_json&& entry)>& visit,
              const std::function<void(const std::string& message)>& warn) const;

    // The line reader under read() and scan_journal() (journal_scan.h): calls `visit` with every
    // line that is not blank, without its end, and its line number counted from 1. The file is
    // read in large blocks, not line by line. Each view is valid during the call only and is
    // followed in memory by at least kLinePadding readable bytes (what a parser that reads ahead
    // needs). A missing journal has no lines. Throws std::system_error when the file exists but
    // cannot be read.
    static constexpr std::size_t kLinePadding = 64;
    void read_lines(
        const std::function<void(std::string_view line, std::size_t number)>& visit) const;

    // What the readers say about a damaged line (the warning of read()).
    std::string damaged_line_message(std::size_t number) const;

    const std::filesystem::path& file() const { return file_; }

  private:
    std::filesystem::path file_;
};

// A new request id: local time, process id and a sequence number, unique within the folder.
std::string new_request_id();

}  // namespace kestrune::receipt
