/*
 * Takes an exclusive flock on a folder's journal for the lifetime of one object, and under that
 * hold settles requests that have no outcome. The constructor returns only once the locked file is
 * the one the journal's name leads to, so recover() runs with the folder already held. recover()
 * replays the journal to find the open requests, closes each with an "issued" or "interrupted"
 * line according to the files present, and then sweeps the folder for temporary files. Failed
 * removals are only warned about.
 */
#include "host/receipt/receipt_folder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "common/pending_file.h"
#include "host/receipt/receipt_files.h"

namespace kestrune::receipt {

namespace {

namespace fs = std::filesystem;

[[noreturn]] void fail(const std::string& what, const fs::path& folder, int error) {
    throw std::system_error(error, std::generic_category(),
                            what + " the receipt folder " + folder.string());
}

// A missing key, a value of another type and an entry that is not an object all read as empty, so
// recover() passes over odd journal lines instead of throwing.
std::string text_of(const nlohmann::ordered_json& entry, const char* key) {
    const auto found = entry.find(key);
    return found != entry.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// The receipt file `key` of a "received" line names, when it names one in `folder`; else empty.
fs::path receipt_file_of(const nlohmann::ordered_json& received, const char* key,
                         const fs::path& folder) {
    // recover() may delete the file returned here, so the path must lie directly in the folder:
    // with the folder /r, /r/sub/a.pdf has the parent /r/sub and yields an empty path.
    const fs::path file = text_of(received, key);
    const bool ours =
        file.parent_path() == folder && is_receipt_file_name(file.filename().string());
    return ours ? file : fs::path();
}

// The receipt file a temporary file was to become ("..a.pdf.<hex>.tmp.<hex>.tmp": a temporary
// file of a temporary file), when it was to become one.
std::optional<std::string> receipt_file_pending_as(const std::string& file_name) {
    // Each pass takes off one temporary layer: "..a.pdf.1f.tmp.2e.tmp" gives ".a.pdf.1f.tmp", then
    // "a.pdf", which has no leading dot and ends the loop. A hidden name that is no temporary name
    // ends it too, and is then judged as it stands.
    std::optional<std::string> target = pending_target_name(file_name);
    while (target && target->starts_with('.')) {
        std::optional<std::string> inner = pending_target_name(*target);
        if (!inner) {
            break;
        }
        target = std::move(inner);
    }
    return target && is_receipt_file_name(*target) ? target : std::nullopt;
}

void remove_leftover(const fs::path& file, const Warn& warn) {
    std::error_code error;
    fs::remove(file, error);
    if (error) {
        warn("cannot remove the leftover " + file.string() +
             " of an interrupted receipt: " + error.message());
    }
}

}  // namespace

ReceiptFolder::ReceiptFolder(fs::path folder) : folder_(std::move(folder)) {
    std::error_code error;
    fs::create_directories(folder_, error);
    if (error) {
        fail("cannot create", folder_, error.value());
    }
    const fs::path journal = Journal(folder_).file();
    for (;;) {
        // O_CLOEXEC matters for the lock: a child program that inherited the descriptor would keep
        // the flock alive after this process has died.
        lock_fd_ = ::open(journal.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (lock_fd_ < 0) {
            fail("cannot open the journal of", folder_, errno);
        }
        while (::flock(lock_fd_, LOCK_EX) != 0) {
            if (errno != EINTR) {
                // errno is saved because close may change it, and the descriptor is closed by hand
                // because the destructor does not run when a constructor throws.
                const int lock_error = errno;
                ::close(lock_fd_);
                fail("cannot lock", folder_, lock_error);
            }
        }
        // A holder may have replaced the journal (a move keeps only what stayed): the hold is on
        // the file under the journal's name, so a lock on the old one is let go and taken again.
        struct stat held {};
        struct stat named {};
        // Device and inode together identify a file. When the name is gone, stat fails, and the
        // next round creates the journal anew.
        if (::fstat(lock_fd_, &held) == 0 && ::stat(journal.c_str(), &named) == 0 &&
            held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
            return;
        }
        ::close(lock_fd_);
    }
}

ReceiptFolder::~ReceiptFolder() {
    ::close(lock_fd_);  // the flock goes with it
}

void ReceiptFolder::recover(const Warn& warn) const {
    const Journal journal(folder_);
    // Requests received without an outcome, in the order received.
    std::vector<std::string> order;
    std::map<std::string, nlohmann::ordered_json> open;
    journal.read(
        [&](nlohmann::ordered_json&& entry) {
            const std::string id = text_of(entry, "id");
            const std::string event = text_of(entry, "event");
            if (id.empty()) {
                return;
            }
            if (event == "received") {
                if (!open.contains(id)) {
                    order.push_back(id);
                }
                // A repeated "received" line for an open request replaces the entry but keeps its
                // place in the order.
                open[id] = std::move(entry);
            } else if (event == "issued" || event == "failed" || event == "interrupted") {
                open.erase(id);
            }
        },
        warn);

    for (const std::string& id : order) {
        const auto found = open.find(id);
        if (found == open.end()) {
            continue;
        }
        // A "received" line that names no files gives two empty paths here, so its request ends as
        // "interrupted".
        const fs::path docx = receipt_file_of(found->second, "docx", folder_);
        const fs::path pdf = receipt_file_of(found->second, "pdf", folder_);
        std::error_code ignored;
        const bool docx_there = !docx.empty() && fs::is_regular_file(docx, ignored);
        const bool pdf_there = !pdf.empty() && fs::is_regular_file(pdf, ignored);
        if (docx_there && pdf_there) {
            journal.append({{"id", id},
                            {"event", "issued"},
                            {"docx", docx.string()},
                            {"pdf", pdf.string()},
                            {"recovered", true}});
            continue;
        }
        // The lone file goes before the "interrupted" line is written. Killed in between, the next
        // recovery finds the request still open and finishes it; in the other order the request
        // would count as settled and the file would stay.
        for (const auto& [file, there] : {std::pair{docx, docx_there}, std::pair{pdf, pdf_there}}) {
            if (there) {
                remove_leftover(file, warn);
            }
        }
        journal.append({{"id", id}, {"event", "interrupted"}});
    }

    std::error_code error;
    // increment reports through `error` where ++ would throw. remove_leftover has an error code of
    // its own, so one stubborn file does not end the sweep.
    for (fs::directory_iterator entry(folder_, error), end; !error && entry != end;
         entry.increment(error)) {
        if (receipt_file_pending_as(entry->path().filename().string())) {
            remove_leftover(entry->path(), warn);
        }
    }
    if (error) {
        warn("cannot look for leftovers in " + folder_.string() + ": " + error.message());
    }
}

}  // namespace kestrune::receipt
