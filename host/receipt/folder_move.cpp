/*
 * Moves receipts between folders as a resumable sequence of steps, one per request id. MoveLog
 * keeps on disk which requests are done or refused; Mover groups the old journal's lines by id,
 * moves each request's files and lines, then rewrites the old journal and removes the log. A fresh
 * move and a resumed one both go through run_logged_move, which holds both folders while Mover
 * works. What a step has finished is recognised from the log, the new journal and the files
 * themselves, so the same code can run again after a kill.
 */
#include "host/receipt/folder_move.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <system_error>

#include "common/pending_file.h"
#include "host/platform/pause_points.h"
#include "host/receipt/book_folders.h"
#include "host/receipt/journal.h"
#include "host/receipt/receipt_folder.h"

namespace kestrune::receipt {

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// Gives an empty text for a missing key, a value that is not a string, or a null entry, so callers
// read empty as "not there" and damaged lines need no check of their own.
std::string text_of(const Json& entry, const char* key) {
    const auto found = entry.find(key);
    return found != entry.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// The `replace` handler writes U+FFFD for bytes that are not UTF-8; the default handler would
// throw, and a path may hold such bytes.
std::string dump(const Json& line) {
    return line.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string read_bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // A file that could not be opened has failbit set without eofbit and throws here, so it is not
    // mistaken for an empty file.
    if (!in.good() && !in.eof()) {
        throw std::system_error(errno, std::generic_category(), "cannot read " + file.string());
    }
    return bytes;
}

// The move log of the new folder `to` (see the header).
class MoveLog {
  public:
    explicit MoveLog(const fs::path& to) : file_(to / kMoveLogName) {}

    // Reads the log; false when there is none. A torn last line is a step not yet marked.
    bool read() {
        std::error_code error;
        if (!fs::exists(file_, error)) {
            return false;
        }
        std::istringstream lines(read_bytes(file_));
        for (std::string line; std::getline(lines, line);) {
            // With exceptions off, a torn line parses to a discarded value, which is not an object
            // and is skipped below.
            const Json entry = Json::parse(line, nullptr, false);
            if (!entry.is_object()) {
                continue;
            }
            if (const std::string from = text_of(entry, "from"); !from.empty()) {
                from_ = from;
            } else if (const std::string done = text_of(entry, "done"); !done.empty()) {
                done_.insert(done);
            } else if (const std::string refused = text_of(entry, "refused"); !refused.empty()) {
                refused_[refused] = text_of(entry, "file");
            }
        }
        // Without the old folder's name the move cannot be resumed, for instance when the first
        // line itself was torn.
        if (from_.empty()) {
            throw std::runtime_error("the move log " + file_.string() +
                                     " names no folder to move from; remove it to go on");
        }
        return true;
    }

    void start(const fs::path& from) {
        from_ = from;
        append({{"from", from.string()}});
        sync_folder(file_.parent_path());
    }
    void mark_done(const std::string& id) {
        // The log is written before the set, so a failed write throws and leaves the request
        // unmarked in memory too.
        append({{"done", id}});
        done_.insert(id);
    }
    void mark_refused(const std::string& id, const fs::path& file) {
        append({{"refused", id}, {"file", file.string()}});
        refused_[id] = file.string();
    }
    void remove() {
        fs::remove(file_);
        sync_folder(file_.parent_path());
    }

    const fs::path& from() const { return from_; }
    bool done(const std::string& id) const { return done_.contains(id); }
    bool refused(const std::string& id) const { return refused_.contains(id); }
    FolderMove outcome() const {
        // Counts the steps read from the log as well: 3 done before a kill and 2 after it give
        // moved = 5.
        FolderMove outcome{done_.size(), {}};
        for (const auto& [id, file] : refused_) {
            outcome.refused.emplace_back(file);
        }
        return outcome;
    }

  private:
    void append(const Json& line) const {
        const std::string text = dump(line) + "\n";
        const int fd =
            ::open(file_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0) {
            throw std::system_error(errno, std::generic_category(),
                                    "cannot write the move log " + file_.string());
        }
        const bool written =
            ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
            ::fsync(fd) == 0;
        // Kept before close(), which may change errno.
        const int error = errno;
        ::close(fd);
        if (!written) {
            throw std::system_error(error, std::generic_category(),
                                    "cannot write the move log " + file_.string());
        }
    }

    fs::path file_;
    fs::path from_;
    std::set<std::string> done_;
    std::map<std::string, std::string> refused_;
};

// The old journal's lines as read: each raw, with its parsed object (null when damaged).
struct JournalLine {
    std::string raw;
    Json entry;
};

std::vector<JournalLine> journal_lines(const fs::path& folder) {
    std::vector<JournalLine> lines;
    Journal(folder).read_lines([&](std::string_view line, std::size_t) {
        Json entry = Json::parse(line, nullptr, false);
        // The raw text is kept beside the object so that a line that stays can be written back
        // unchanged, damaged or not.
        lines.push_back({std::string(line), entry.is_object() ? std::move(entry) : Json()});
    });
    return lines;
}

// Carries out the move for run_logged_move, which must already hold both folders. The log and
// `warn` are held by reference and must outlive it.
class Mover {
  public:
    Mover(fs::path from, fs::path to, MoveLog& log, const Warn& warn)
        : from_(std::move(from)), to_(std::move(to)), log_(log), warn_(warn) {}

    FolderMove run() {
        // `requests` points into these entries, so this vector must stay alive and unchanged until
        // the last step is over.
        const std::vector<JournalLine> lines = journal_lines(from_);
        // Keeps the order of first appearance, which the map loses: as text, an id ending in "-10"
        // sorts before one ending in "-2".
        std::vector<std::string> order;
        std::map<std::string, std::vector<const Json*>> requests;
        for (const JournalLine& line : lines) {
            const std::string id = text_of(line.entry, "id");
            if (!id.empty()) {
                auto [found, added] = requests.try_emplace(id);
                if (added) {
                    order.push_back(id);
                }
                found->second.push_back(&line.entry);
            }
        }
        // Read once, before the first step of this run, so an id found here was journalled earlier
        // and its lines are not appended again.
        const std::set<std::string> in_new_journal = ids_in(to_);
        for (const std::string& id : order) {
            // A refusal in the log stands when the move is resumed, even if the file in the way
            // has gone since.
            if (!log_.done(id) && !log_.refused(id)) {
                move_request(id, requests[id], in_new_journal.contains(id));
            }
        }
        keep_what_stayed(lines.size());
        // Last, after the old journal is rewritten: while the log exists, the next start still
        // takes the move as unfinished.
        log_.remove();
        return log_.outcome();
    }

  private:
    // One step: the request's files, then its journal lines, then the mark.
    void move_request(const std::string& id, const std::vector<const Json*>& entries,
                      bool journalled) {
        const std::vector<fs::path> files = files_named(entries);
        // Every file is checked before the first is moved, so a clash on the .pdf also keeps the
        // .docx in the old folder.
        for (const fs::path& file : files) {
            if (taken(file)) {
                log_.mark_refused(id, to_ / file.filename());
                warn_("not moved: " + (to_ / file.filename()).string() +
                      " already exists; the receipt stays in " + from_.string());
                return;
            }
        }
        for (const fs::path& file : files) {
            move_file(file);
        }
        sync_folder(to_);
        pause_point("move files");
        if (!journalled) {
            for (const Json* entry : entries) {
                Journal(to_).append(moved(*entry));
            }
        }
        pause_point("move journal");
        // A marked request is skipped by later runs and its lines are dropped from the old
        // journal, so the mark must come after its files and lines have moved.
        log_.mark_done(id);
    }

    // The files in the old folder that `entries` name, once each.
    std::vector<fs::path> files_named(const std::vector<const Json*>& entries) const {
        std::vector<fs::path> files;
        for (const Json* entry : entries) {
            for (const Json& value : *entry) {
                // Looks at the values and not the keys, so any top-level text naming such a file
                // counts. "received" and "issued" usually name the same two files, hence the check
                // for repeats.
                if (const std::optional<fs::path> file = in_old_folder(value);
                    file && std::find(files.begin(), files.end(), *file) == files.end()) {
                    files.push_back(*file);
                }
            }
        }
        return files;
    }

    // The file `value` names when it is a text naming a file in the old folder.
    std::optional<fs::path> in_old_folder(const Json& value) const {
        if (!value.is_string()) {
            return std::nullopt;
        }
        const fs::path file(value.get<std::string>());
        // The journal is never moved as a receipt file, even if a line names it; its lines are
        // carried over one by one instead.
        if (!file.has_filename() || file.filename() == Journal::kFileName ||
            folder_key(file.parent_path()) != folder_key(from_)) {
            return std::nullopt;
        }
        return file;
    }

    // True when the new folder holds another file under the name of `file`, which is still in the
    // old folder. The same bytes are the copy a step cut short made.
    bool taken(const fs::path& file) const {
        const fs::path target = to_ / file.filename();
        std::error_code error;
        // symlink_status looks at the link itself, so a dangling link still occupies the name.
        // When the old file is gone there is nothing left to move, and so no clash.
        if (!fs::exists(fs::symlink_status(target, error)) || !fs::exists(file, error)) {
            return false;
        }
        return !fs::is_regular_file(fs::symlink_status(target, error)) ||
               read_bytes(target) != read_bytes(file);
    }

    void move_file(const fs::path& file) const {
        std::error_code error;
        if (!fs::exists(file, error)) {
            return;  // moved already, or never written (a failed request)
        }
        const fs::path target = to_ / file.filename();
        // A target already here has passed taken() with the same bytes, so only the old file
        // remains to be removed.
        if (!fs::exists(fs::symlink_status(target, error))) {
            PendingFile copy(target);
            copy.write(read_bytes(file));
            // `refuse` covers a file that appears under this name after taken() looked.
            copy.commit(Existing::refuse);
        }
        // Reached only once the copy is in place; an exception before this leaves the original
        // where it was.
        fs::remove(file);
    }

    // `entry` with the files it names in the old folder named in the new one.
    Json moved(const Json& entry) const {
        Json line = entry;
        // Changes the folder and keeps the file name: with a move from /a to /b, "/a/x.pdf"
        // becomes "/b/x.pdf". Other fields, "time" among them, stay as they are.
        for (auto field = line.begin(); field != line.end(); ++field) {
            if (const std::optional<fs::path> file = in_old_folder(field.value())) {
                field.value() = (to_ / file->filename()).string();
            }
        }
        return line;
    }

    static std::set<std::string> ids_in(const fs::path& folder) {
        std::set<std::string> ids;
        for (const JournalLine& line : journal_lines(folder)) {
            if (const std::string id = text_of(line.entry, "id"); !id.empty()) {
                ids.insert(id);
            }
        }
        return ids;
    }

    // The old journal keeps the lines of the requests that stayed (and damaged lines, which no
    // step can place); lines appended to it during the move follow their request.
    void keep_what_stayed(std::size_t lines_moved) const {
        std::string kept;
        std::size_t number = 0;
        // Reads the old journal afresh, since "printed" lines may have been added after run() read
        // it.
        for (const JournalLine& line : journal_lines(from_)) {
            const std::string id = text_of(line.entry, "id");
            const bool gone = !id.empty() && log_.done(id);
            if (gone && number >= lines_moved) {
                Journal(to_).append(moved(line.entry));
            } else if (!gone) {
                kept += line.raw + "\n";
            }
            ++number;
        }
        replace_file(Journal(from_).file(), kept);
    }

    fs::path from_;
    fs::path to_;
    MoveLog& log_;
    const Warn& warn_;
};

// Holds both folders (in one order, so two moves never wait on each other), puts them right, and
// runs the move the log of `to` tells of.
FolderMove run_logged_move(const fs::path& to, MoveLog& log, const Warn& warn) {
    const fs::path& from = log.from();
    // Moves from A to B and from B to A both take the folder with the smaller key first.
    const bool from_first = folder_key(from) < folder_key(to);
    const ReceiptFolder first(from_first ? from : to);
    const ReceiptFolder second(from_first ? to : from);
    // Both folders are put right before Mover reads their journals, so it works on the result.
    first.recover(warn);
    second.recover(warn);
    return Mover(from, to, log, warn).run();
}

}  // namespace

FolderMove move_receipt_folder(const fs::path& from, const fs::path& to, const Warn& warn) {
    // Must come before any step: with one folder as both ends, taken() would see each file as its
    // own copy and move_file() would remove the only one.
    if (folder_key(from) == folder_key(to)) {
        throw std::invalid_argument("cannot move the receipts of " + from.string() +
                                    " into the same folder");
    }
    // One log tells of one old folder, so an earlier move into `to` must end, and its log go,
    // before start() names another. If it throws, the new move does not begin.
    finish_folder_move(to, warn);
    // Needed before start(), as opening the log creates the file but not its folder.
    fs::create_directories(to);
    MoveLog log(to);
    log.start(from);
    return run_logged_move(to, log, warn);
}

std::optional<FolderMove> finish_folder_move(const fs::path& to, const Warn& warn) {
    MoveLog log(to);
    if (!log.read()) {
        return std::nullopt;
    }
    return run_logged_move(to, log, warn);
}

void finish_folder_moves(const ReceiptSettings& settings, const Warn& warn) {
    for (const fs::path& folder : book_folders(settings)) {
        // Caught per folder, so one move that cannot be finished does not keep the others from
        // being tried.
        try {
            if (const std::optional<FolderMove> finished = finish_folder_move(folder, warn)) {
                std::string told = "finished moving receipts into " + folder.string() + ": " +
                                   std::to_string(finished->moved) + " moved";
                for (const fs::path& refused : finished->refused) {
                    told += "; not moved, as " + refused.string() + " already exists";
                }
                warn(told);
            }
        } catch (const std::exception& failure) {
            warn("cannot finish moving receipts into " + folder.string() + ": " + failure.what() +
                 "; it is tried again at the next start");
        }
    }
}

}  // namespace kestrune::receipt
