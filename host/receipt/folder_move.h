// Moving a seller's receipts from one output folder into another, when 賣方設定 changes the folder.
//
// Every request of the old folder's journal is one step, in the order received: the files its
// journal lines name in the old folder (the .docx and the .pdf) are copied into the new folder
// (kestrune::PendingFile, never over a file of the same name), then removed from the old one;
// then its journal lines are appended to the new folder's journal, each keeping its time, with
// the paths of the moved files changed to the new folder; then the step is marked done in the move
// log. When every request has had its step, the old journal keeps only the lines of the requests
// that stayed, and the move log is removed.
//
// A request stays in the old folder, with its files and its journal lines, when a file of the
// same name is already in the new folder (it is never overwritten): the operator is told which.
// The book reads both folders (book_folders.h), so it still shows it.
//
// The move log, ".receipt-move.jsonl" in the new folder, lets the next start finish a move that
// was killed: its first line names the old folder, then one line per finished step:
//
//   {"from":"/home/me/收據"}
//   {"done":"20250104T103015-4711-1"}
//   {"refused":"20250104T103016-4711-2","file":"/srv/收據/20250104-002-海角書局.pdf"}
//
// A step cut short is done again from where it stopped: a file already in the new folder with the
// same bytes as the old one is the copy this move made (the old one is removed); journal lines
// already in the new journal are not appended twice. So at any moment every receipt is in one
// folder or the other, named by one journal or the other, and the next start completes the move.
//
// Both folders are held (receipt_folder.h) for the whole move, and each is put right first, so no
// receipt is issued into either meanwhile. "printed" lines that another program appends to the
// old journal during the move (they need no hold) are carried over when they arrive before the
// old journal is rewritten.
//
// Thread rule: one move at a time per pair of folders; any thread.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <vector>

#include "host/platform/program_log.h"
#include "host/receipt/receipt_settings.h"

namespace kestrune::receipt {

struct FolderMove {
    std::size_t moved = 0;  // requests whose files and journal lines are now in the new folder
    // Files left in the old folder because a file of that name is in the new one.
    std::vector<std::filesystem::path> refused;
};

// The move log's file name in the new folder.
inline constexpr const char* kMoveLogName = ".receipt-move.jsonl";

// Moves the receipts and journal of `from` into `to` (created when missing); see above. A move
// into `to` left unfinished from another folder is finished first. Throws std::system_error or
// std::filesystem::filesystem_error naming the folder or file when a step cannot be done: the
// steps done so far stand, the move log stays, and the next call or start finishes the move.
// REQUIRES: `from` and `to` are different folders.
FolderMove move_receipt_folder(const std::filesystem::path& from, const std::filesystem::path& to,
                               const Warn& warn);

// Finishes the move into `to` that its move log tells of; nullopt when there is none. Throws as
// move_receipt_folder.
std::optional<FolderMove> finish_folder_move(const std::filesystem::path& to, const Warn& warn);

// At start: finishes each move left unfinished in the seller's receipt folders (book_folders),
// reporting through `warn` what it finished, what it left in the old folder and why a move cannot
// be finished (it is tried again at the next start).
void finish_folder_moves(const ReceiptSettings& settings, const Warn& warn);

}  // namespace kestrune::receipt
