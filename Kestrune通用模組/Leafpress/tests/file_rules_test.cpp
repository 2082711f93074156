// The office's file rules applied for real (Landlock) in a child process, which then tries to
// open what an office needs and what a document might ask for.
#include "file_rules.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include "test_support.h"

namespace leafpress {
namespace {

namespace fs = std::filesystem;
using testing::ScratchFolder;
using ::testing::StartsWith;
using testing::write_file;

struct Attempt {
    const char* name;
    fs::path path;
    int flags;
    // False means the open must fail with exactly EACCES, not just fail.
    bool allowed;
};

// Opens each attempt's path in a child restricted to `rules`: the errno of each (0 when it
// opened), or nullopt with `layer` saying why when the rules did not take hold.
std::optional<std::vector<int>> errors_under(const std::vector<FileRule>& rules,
                                             const std::vector<Attempt>& attempts,
                                             std::string& layer) {
    // The pipe carries the text from restrict_files, a NUL, then one int per attempt in the order
    // of `attempts`.
    int pipe[2];
    if (::pipe(pipe) != 0) {
        throw std::runtime_error("no pipe");
    }
    const pid_t child = ::fork();
    // The rules are applied after the fork because a Landlock restriction cannot be lifted again:
    // in the test process itself it would bind the checks and tests that follow.
    if (child == 0) {
        ::close(pipe[0]);
        const std::string said = restrict_files(rules);
        // The extra byte is the string's own NUL, which the parent searches for to find where the
        // ints begin.
        [[maybe_unused]] ssize_t ignored = ::write(pipe[1], said.c_str(), said.size() + 1);
        for (const Attempt& attempt : attempts) {
            // The mode 0600 matters only for attempts with O_CREAT. Descriptors that open stay
            // open until the child exits.
            const int fd = ::open(attempt.path.c_str(), attempt.flags | O_CLOEXEC, 0600);
            const int error = fd >= 0 ? 0 : errno;
            ignored = ::write(pipe[1], &error, sizeof error);
        }
        ::_exit(0);
    }
    ::close(pipe[1]);
    std::string output;
    char chunk[4096];
    // Reads until end of file, which comes only because the parent has closed its own writing end.
    // Reading before waitpid also keeps the child from blocking on a full pipe while the parent
    // waits for it.
    for (ssize_t got; (got = ::read(pipe[0], chunk, sizeof chunk)) > 0;) {
        output.append(chunk, static_cast<size_t>(got));
    }
    ::close(pipe[0]);
    ::waitpid(child, nullptr, 0);
    const size_t end = output.find('\0');
    layer = output.substr(0, end);
    // Without a NUL, substr above has put the whole output into `layer`, so the caller can still
    // show it.
    if (end == std::string::npos || !layer.starts_with("landlock file rules on")) {
        return std::nullopt;
    }
    std::vector<int> errors(attempts.size());
    // With 12 attempts and 4-byte ints, exactly 48 bytes must follow the NUL; a child that died
    // midway leaves fewer.
    if (output.size() - end - 1 != errors.size() * sizeof(int)) {
        throw std::runtime_error("the child did not report every attempt");
    }
    // Copied rather than cast, since the ints start at whatever offset the text's length gives and
    // may be misaligned.
    std::memcpy(errors.data(), output.data() + end + 1, errors.size() * sizeof(int));
    return errors;
}

TEST(FileRulesTest, TheOfficeReachesWhatItNeedsAndNothingADocumentMightAskFor) {
    ScratchFolder folder;
    const fs::path slot = folder / "profiles" / "slot-0";
    fs::create_directories(slot / "work");
    fs::create_directories(folder / "profiles" / "slot-1");
    // The file must really exist: opening a missing one could give ENOENT, which would not show
    // that the rules refused it.
    write_file(folder / "另一張收據.pdf", "%PDF- another customer's receipt");
    const fs::path program = LEAFPRESS_OFFICE_PROGRAM_DIR;

    // Half of the attempts must succeed, so rules that block everything fail the test just as
    // rules that allow too much do. The office's sofficerc appears twice, readable but not
    // writable, to show that the two rights are kept apart.
    const std::vector<Attempt> attempts = {
        {"the office's installation", program / "sofficerc", O_RDONLY, true},
        {"fontconfig's settings", "/etc/fonts/fonts.conf", O_RDONLY, true},
        {"the C library's locale names (a link into /etc)", "/usr/share/locale/locale.alias",
         O_RDONLY, true},
        {"a new file in its slot", slot / "work" / "input.docx", O_WRONLY | O_CREAT, true},
        {"its own /proc entry", "/proc/self/status", O_RDONLY, true},
        {"/dev/null for writing", "/dev/null", O_WRONLY, true},
        {"another receipt beside the documents", folder / "另一張收據.pdf", O_RDONLY, false},
        {"a new file beside the documents", folder / "new.pdf", O_WRONLY | O_CREAT, false},
        {"another office's slot", folder / "profiles" / "slot-1" / "x", O_WRONLY | O_CREAT, false},
        {"a system file an office does not need", "/etc/hostname", O_RDONLY, false},
        {"another process's /proc entry", "/proc/1/environ", O_RDONLY, false},
        {"its installation for writing", program / "sofficerc", O_WRONLY, false},
    };
    std::string layer;
    const auto errors = errors_under(office_file_rules(program, slot), attempts, layer);
    // A kernel that does not apply the rules skips the test instead of failing it, with the
    // child's own text as the reason.
    if (!errors) {
        GTEST_SKIP() << "no Landlock here: " << layer;
    }
    for (size_t i = 0; i < attempts.size(); ++i) {
        SCOPED_TRACE(attempts[i].name);
        if (attempts[i].allowed) {
            EXPECT_EQ((*errors)[i], 0) << std::strerror((*errors)[i]);
        } else {
            // A path missing on this machine would show up here as ENOENT and fail, so a refusal
            // cannot be mistaken for an absent file.
            EXPECT_EQ((*errors)[i], EACCES) << std::strerror((*errors)[i]);
        }
    }
    // Looks from the unrestricted parent: the refused O_CREAT must not have left a file behind
    // either.
    EXPECT_FALSE(fs::exists(folder / "new.pdf"));
}

}  // namespace
}  // namespace leafpress
