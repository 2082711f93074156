// The shop's records in one archive, and back again: the settings file, the stamps and template
// it names (unless they are the ones shipped with the program), and every file of each receipt
// folder (the receipts and the journal).
//
// The archive is a tar (POSIX pax) compressed with zstd, written with libarchive:
//
//   files/0, files/1, ...    the files, each under its number (names in the archive stay ASCII,
//                            whatever the locale; the real names are in the manifest)
//   kestrune-backup.json     the manifest, last:
//                            {"format": "kestrune-receipt backup", "version": 1,
//                             "files": [{"entry": "files/0", "path":
//                             "/home/..../receipt-window.ini"},
//                                       ...]}
//
// A backup is consistent while receipts are being issued: each receipt folder is read while its
// lock is held (receipt_folder.h), so it holds whole receipts and the journal lines that name
// them, never a receipt without its line or half of one. Printing appends journal lines without
// the lock; a line being appended at that moment may be cut, and the book then skips it with a
// warning, as after a crash. Hidden files (the temporaries of a save in progress) are left out.
//
// A restore puts every file back where it was backed up from (absolute paths: a replaced disk
// with the same user and folders), and only into an empty place: when any of the files is there
// already, nothing is written. It reads only the entries the manifest names, as regular files,
// and never takes a path from an entry's own name; each file appears complete under its name
// (PendingFile). A restore that fails half-way removes the files it had restored.
//
// Thread rule: none; the functions block while a receipt is being issued into a folder.
#pragma once

#include <filesystem>
#include <vector>

#include "host/platform/program_log.h"
#include "host/receipt/receipt_settings.h"

namespace kestrune::receipt {

// Writes the backup (see above) of the settings file `settings_file`, read as `settings`, to
// `archive`, which must not exist yet. Files under `shipped_resources` (the program's own
// template and stamps) are left out. Throws std::runtime_error naming the file at fault, or
// std::system_error when the archive cannot be saved (an existing archive is left as it was).
void write_shop_backup(const std::filesystem::path& archive,
                       const std::filesystem::path& settings_file, const ReceiptSettings& settings,
                       const std::filesystem::path& shipped_resources);

// Restores the backup `archive` (see above). Returns the files restored. Throws
// std::runtime_error naming what is wrong: an archive that is not such a backup, a damaged one,
// or a file already there (then nothing is written).
std::vector<std::filesystem::path> restore_shop_backup(const std::filesystem::path& archive);

}  // namespace kestrune::receipt
