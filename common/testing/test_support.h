// What the test suites share: a scratch folder per test, running an outside program with its
// output captured (no shell), the text of a PDF (pdftotext), and whole-file reads and writes.
// For tests only; errors throw std::runtime_error with the path or program in the message.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune::testing {

// A fresh folder under the system's temporary folder (made with mkdtemp, so parallel tests never
// share one), removed with everything in it when the object dies. `prefix` starts the folder's
// name; it may hold any UTF-8 text except "/".
class ScratchFolder {
  public:
    explicit ScratchFolder(std::string_view prefix = "kestrune-test");
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(std::string_view name) const { return path_ / name; }
    // folder_listing of the folder.
    std::vector<std::string> names() const;

  private:
    std::filesystem::path path_;
};

// The names of every entry in `folder` (files, folders, links), sorted byte-wise, so a left-over
// temporary file or folder shows up in a comparison.
std::vector<std::string> folder_listing(const std::filesystem::path& folder);

struct ProgramResult {
    int status = -1;  // exit status; -1 when the program did not exit normally (killed)
    std::string out;
    std::string err;
    // The peak resident memory of the program (or of its largest descendant), in KiB, as the
    // kernel reports it when the program ends: what a bounded-memory check compares.
    long peak_memory_kib = 0;
};

// Runs `argv` without a shell (argv[0] looked up on PATH unless it holds a "/"), with `input` on
// standard input, waits for it, and returns its exit status and what it wrote. Throws when the
// program cannot be started.
ProgramResult run_program(const std::vector<std::string>& argv, std::string_view input = {});
// A program started in the background, for tests that stop, signal or kill it while it works.
// Its streams go to files, as with run_program. Move-only; a program still running when the
// object dies is killed (SIGKILL) and reaped.
class BackgroundProgram {
  public:
    // Starts `argv` as run_program does. Throws when it cannot be started.
    explicit BackgroundProgram(const std::vector<std::string>& argv, std::string_view input = {});
    ~BackgroundProgram();
    BackgroundProgram(BackgroundProgram&& other) noexcept;
    BackgroundProgram& operator=(BackgroundProgram&&) = delete;
    BackgroundProgram(const BackgroundProgram&) = delete;
    BackgroundProgram& operator=(const BackgroundProgram&) = delete;

    int pid() const { return pid_; }
    // Waits until the program stops (SIGSTOP, e.g. raised by itself); false when it ended
    // instead (wait() then returns how).
    bool wait_until_stopped();
    // Sends `signal` to the program.
    void signal(int signal) const;
    // Waits for the program to end; its exit status and what it wrote.
    ProgramResult wait();
    // What it has written on standard error so far.
    std::string err_so_far() const;

  private:
    std::unique_ptr<ScratchFolder> streams_;
    int pid_ = -1;
    std::optional<ProgramResult> ended_;
};

// The process id of a child of `parent` whose command name starts with `name` ("leafpress-offi":
// the kernel keeps 15 characters), or -1 when there is none.
int child_process(int parent, std::string_view name);

// run_program for a program that must succeed: its standard output, or an exception carrying its
// exit status and standard error.
std::string output_of(const std::vector<std::string>& argv, std::string_view input = {});

// The UTF-8 text pdftotext reads from `pdf`: every page, or only page `page` (counted from 1)
// when it is positive; with `layout`, lines keep their layout (pdftotext -layout). Throws with
// pdftotext's message when it fails.
std::string pdf_text(const std::filesystem::path& pdf, int page = 0, bool layout = false);
// The number of pages pdfinfo reports; throws when pdfinfo fails or names no page count.
int pdf_page_count(const std::filesystem::path& pdf);

std::string read_file(const std::filesystem::path& file);
void write_file(const std::filesystem::path& file, std::string_view bytes);

}  // namespace kestrune::testing
