#include "test_support.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>

extern char** environ;

namespace leafpress::testing {
namespace fs = std::filesystem;

ScratchFolder::ScratchFolder() {
    static std::atomic<int> counter = 0;
    root_ = fs::temp_directory_path() /
            ("leafpress-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    fs::remove_all(root_);
    path_ = root_ / "免用統一發票收據";
    fs::create_directories(path_);
}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
}

std::set<std::string> ScratchFolder::names() const {
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(path_)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

std::string run_program(const std::vector<std::string>& argv) {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe failed";
        return {};
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    std::vector<char*> args;
    for (const std::string& arg : argv) {
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);
    pid_t pid = -1;
    const int error = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string text;
    if (error == 0) {
        char chunk[4096];
        for (ssize_t got; (got = ::read(out[0], chunk, sizeof chunk)) > 0;) {
            text.append(chunk, static_cast<size_t>(got));
        }
    }
    ::close(out[0]);
    if (error != 0) {
        ADD_FAILURE() << "cannot run " << argv[0];
        return {};
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << argv[0] << " failed";
    return text;
}

std::string pdf_text(const fs::path& pdf) {
    return run_program({"pdftotext", "-enc", "UTF-8", pdf.string(), "-"});
}

fs::path copy_fixture(const std::string& name, const fs::path& folder, const std::string& as) {
    const fs::path copy = folder / as;
    fs::copy_file(fs::path(KESTRUNE_TEST_DATA) / name, copy, fs::copy_options::overwrite_existing);
    return copy;
}

}  // namespace leafpress::testing
