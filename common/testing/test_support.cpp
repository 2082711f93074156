/*
 * Runs programs for tests and handles the files around them. BackgroundProgram starts a process
 * with its three standard streams on files in its own scratch folder; wait() or
 * wait_until_stopped() collects the ended process and stores its status, output and peak memory in
 * ended_. Once ended_ is set, the process id is not used again and later waits answer from the
 * stored result. run_program(), output_of() and the two PDF helpers are layers on top, and from
 * output_of() upwards a non-zero status becomes an exception.
 */
#include "common/testing/test_support.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace kestrune::testing {

namespace fs = std::filesystem;

ScratchFolder::ScratchFolder(std::string_view prefix) {
    std::string pattern = (fs::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    // mkdtemp replaces the X characters inside `pattern` itself, so afterwards the string is the
    // name of the new folder.
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a scratch folder " + pattern + ": " +
                                 std::strerror(errno));
    }
    path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
    // A test may have taken permissions away to make a write fail; give them back so the
    // folder can go even when the tests do not run as root.
    std::error_code ignored;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
    // The iterator opens a subfolder when it is advanced past its entry, so the permissions given
    // back in the loop body arrive in time for the descent. The error_code overloads keep the
    // destructor from throwing.
    for (auto entry = fs::recursive_directory_iterator(path_, ignored);
         entry != fs::recursive_directory_iterator(); entry.increment(ignored)) {
        if (entry->is_directory(ignored)) {
            fs::permissions(entry->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        }
    }
    fs::remove_all(path_, ignored);
}

std::vector<std::string> ScratchFolder::names() const {
    return folder_listing(path_);
}

std::vector<std::string> folder_listing(const fs::path& folder) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    // Directory iteration has no specified order; sorting lets tests compare the list directly.
    std::sort(names.begin(), names.end());
    return names;
}

BackgroundProgram::BackgroundProgram(const std::vector<std::string>& argv, std::string_view input)
    : streams_(std::make_unique<ScratchFolder>("kestrune-run")) {
    // Files rather than pipes carry the streams: a program that writes much on both streams
    // cannot block on a full pipe while we wait for it.
    const fs::path in_file = *streams_ / "in", out_file = *streams_ / "out",
                   err_file = *streams_ / "err";
    // Must exist before the spawn, since the child opens it as its standard input. Empty input
    // still makes an empty file, so the program reads end of file at once.
    write_file(in_file, input);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, in_file.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    std::vector<char*> args;
    for (const std::string& word : argv) {
        // posix_spawnp wants non-const pointers. They point into the strings of `argv`, which
        // outlive the call.
        args.push_back(const_cast<char*>(word.c_str()));
    }
    args.push_back(nullptr);
    pid_t pid = -1;
    // Finds the program through PATH when its name has no slash, and returns the error number
    // instead of setting errno.
    const int spawned = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        throw std::runtime_error("cannot start " + argv.at(0) + ": " + std::strerror(spawned));
    }
    pid_ = pid;
}

BackgroundProgram::BackgroundProgram(BackgroundProgram&& other) noexcept
    : streams_(std::move(other.streams_)), pid_(other.pid_), ended_(std::move(other.ended_)) {
    // Keeps the moved-from object's destructor from killing the process that now belongs to this
    // one.
    other.pid_ = -1;
}

BackgroundProgram::~BackgroundProgram() {
    // A program still running is killed and then waited for, so no zombie remains. This happens
    // before streams_ is destroyed, because wait() still reads the output files.
    if (pid_ > 0 && !ended_) {
        ::kill(pid_, SIGKILL);
        wait();
    }
}

// Returns true when the process is stopped by a signal such as SIGSTOP, and false when it has
// ended. In the second case this call has already collected it, so the result is kept for wait().
bool BackgroundProgram::wait_until_stopped() {
    if (ended_) {
        return false;
    }
    int status = 0;
    struct rusage usage {};
    pid_t got;
    while ((got = ::wait4(pid_, &status, WUNTRACED, &usage)) < 0 && errno == EINTR) {
    }
    if (got == pid_ && WIFSTOPPED(status)) {
        return true;
    }
    // A process ended by a signal has no exit status and is reported as -1.
    ended_ =
        ProgramResult{WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_file(*streams_ / "out"),
                      read_file(*streams_ / "err"), usage.ru_maxrss};
    return false;
}

void BackgroundProgram::signal(int signal) const {
    // After the process has been collected, the system may give its id to another one, which must
    // not receive the signal.
    if (!ended_) {
        ::kill(pid_, signal);
    }
}

ProgramResult BackgroundProgram::wait() {
    if (!ended_) {
        int status = 0;
        struct rusage usage {};
        // WUNTRACED is not passed, so a stopped process does not end this wait; it lasts until the
        // process exits or is killed.
        while (::wait4(pid_, &status, 0, &usage) < 0 && errno == EINTR) {
        }
        ended_ = ProgramResult{WIFEXITED(status) ? WEXITSTATUS(status) : -1,
                               read_file(*streams_ / "out"), read_file(*streams_ / "err"),
                               usage.ru_maxrss};
    }
    return *ended_;
}

std::string BackgroundProgram::err_so_far() const {
    // A snapshot: the program may still be writing, so the last line can be incomplete.
    return read_file(*streams_ / "err");
}

ProgramResult run_program(const std::vector<std::string>& argv, std::string_view input) {
    // The result is copied out before the temporary object and its scratch folder disappear.
    return BackgroundProgram(argv, input).wait();
}

int child_process(int parent, std::string_view name) {
    const std::string parent_text = std::to_string(parent);
    std::error_code error;
    for (fs::directory_iterator entry("/proc", error), end; !error && entry != end;
         entry.increment(error)) {
        std::ifstream stat(entry->path() / "stat");
        std::string pid, command, state, ppid;
        // The stat text starts with id, command in parentheses, state and parent id. For parent
        // 4100 and name "sh", "4242 (sh) S 4100" gives 4242. Only the start of the command is
        // compared, so "(shfmt)" matches too. Entries of /proc that are not processes fail to read
        // and are skipped.
        if (stat >> pid >> command >> state >> ppid && ppid == parent_text &&
            command.starts_with("(" + std::string(name))) {
            return std::stoi(pid);
        }
    }
    return -1;
}

std::string output_of(const std::vector<std::string>& argv, std::string_view input) {
    ProgramResult result = run_program(argv, input);
    // Includes the -1 of a program killed by a signal.
    if (result.status != 0) {
        throw std::runtime_error(argv.at(0) + " exited with " + std::to_string(result.status) +
                                 ": " + result.err);
    }
    return std::move(result.out);
}

std::string pdf_text(const fs::path& pdf, int page, bool layout) {
    std::vector<std::string> argv = {"pdftotext", "-enc", "UTF-8"};
    if (layout) {
        argv.push_back("-layout");
    }
    // Pages count from 1; with 0 no range is passed and the whole document is converted.
    if (page > 0) {
        argv.insert(argv.end(), {"-f", std::to_string(page), "-l", std::to_string(page)});
    }
    // The final "-" sends the text to standard output, where output_of() picks it up.
    argv.insert(argv.end(), {pdf.string(), "-"});
    return output_of(argv);
}

int pdf_page_count(const fs::path& pdf) {
    std::istringstream lines(output_of({"pdfinfo", pdf.string()}));
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("Pages:")) {
            // Skips the 6 characters of "Pages:"; stoi ignores the spaces that follow, so "Pages:
            // 3" gives 3.
            return std::stoi(line.substr(6));
        }
    }
    throw std::runtime_error("pdfinfo names no page count for " + pdf.string());
}

std::string read_file(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + file.string());
    }
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const fs::path& file, std::string_view bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + file.string());
    }
}

}  // namespace kestrune::testing
