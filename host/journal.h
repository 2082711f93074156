// The receipt journal: one JSON object per line, appended to "receipt-journal.jsonl" in the
// output folder. Each request leaves two lines with the same "id": "received" with the request
// itself (in the form `--request` reads, so a failed receipt can be issued again from it), written
// before any document is made, and then "issued" with the two files or "failed" with the reason.
//
//   {"time":"2025-01-04T10:30:15+0800","id":"20250104T103015-4711-1","event":"received",
//    "request":{...}}
//   {"time":"...","id":"20250104T103015-4711-1","event":"issued","docx":"...","pdf":"..."}
//   {"time":"...","id":"20250104T103016-4711-2","event":"failed","reason":"..."}
//
// Every line is written with one append and then synced to the disk, so a crash or a full disk
// cannot leave a request unrecorded once append() has returned.
#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>

namespace kestrune::receipt {

class Journal {
  public:
    static constexpr const char* kFileName = "receipt-journal.jsonl";

    // The journal of `folder` (the file need not exist yet).
    explicit Journal(std::filesystem::path folder) : file_(std::move(folder) / kFileName) {}

    // Appends `entry` with "time" (local time, ISO 8601) put first. Creates the folder and the
    // file when missing. Throws std::system_error when the line cannot be written and synced.
    void append(const nlohmann::ordered_json& entry) const;

    const std::filesystem::path& file() const { return file_; }

  private:
    std::filesystem::path file_;
};

// A new request id: local time, process id and a sequence number, unique within the folder.
std::string new_request_id();

}  // namespace kestrune::receipt
