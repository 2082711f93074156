// The output folder of receipts, held by one issuer at a time, and put right after a kill.
//
// Receipts from any number of issuers (the window's worker, `kestrune-receipt --request` runs,
// two programs started at once) go into one folder one at a time: an issuer holds the folder, an
// exclusive flock on its journal file, from the request's "received" line to its outcome line.
// Under that hold the running number is chosen from the files in the folder and the receipt's
// files are committed, so two receipts never share a number; and whatever the folder holds
// besides complete receipts and the journal is a leftover of an issuer that was killed. The lock
// goes with the holder's last descriptor, so a killed issuer never blocks the folder. A holder
// may replace the journal in one step (folder_move.h); the hold is always on the file under the
// journal's name.
//
// A receipt's files appear under their final names only complete (kestrune::PendingFile), and
// the journal names them in the "received" line before they are written (journal.h). So after a
// kill, recover() can tell every outcome from the folder:
//   - both files under their final names: the receipt was committed and only its "issued" line
//     is missing; it is written, marked "recovered";
//   - one file alone (the kill fell between the two renames): it is removed;
//   - otherwise nothing of it is left but hidden temporary files.
// Each request without an outcome that is not issued gets an "interrupted" line (the request
// stays in the journal, so it can be issued again), and the hidden temporary files of receipts
// (kestrune::pending_target_name of a receipt file name, nothing else) are removed.
//
// Thread rule: a ReceiptFolder belongs to one thread; each holder opens its own.
#pragma once

#include <filesystem>

#include "host/platform/program_log.h"
#include "host/receipt/journal.h"

namespace kestrune::receipt {

class ReceiptFolder {
  public:
    // Creates `folder` (and its parents) when missing, opens its journal (creating an empty one)
    // and waits until no other issuer holds it. Throws std::system_error naming the folder.
    explicit ReceiptFolder(std::filesystem::path folder);
    // Lets the folder go.
    ~ReceiptFolder();
    ReceiptFolder(const ReceiptFolder&) = delete;
    ReceiptFolder& operator=(const ReceiptFolder&) = delete;

    const std::filesystem::path& path() const { return folder_; }
    Journal journal() const { return Journal(folder_); }

    // Puts right what killed issuers left (see above). Reports through `warn` each damaged
    // journal line and each leftover that cannot be removed; throws std::system_error when the
    // journal cannot be read or written.
    void recover(const Warn& warn) const;

  private:
    std::filesystem::path folder_;
    int lock_fd_ = -1;
};

}  // namespace kestrune::receipt
