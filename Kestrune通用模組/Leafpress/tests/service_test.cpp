// The user's office service (leafpress-service) with real processes and a real office: started by
// the first caller, shared by the next, refusing other users, surviving its own death and ending
// when idle. Each test has a runtime folder of its own (so a service of its own) and stops that
// service when it ends.
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/pending_file.h"
#include "leafpress/leafpress.h"
#include "service_client.h"
#include "service_folder.h"
#include "test_support.h"

extern char** environ;

namespace leafpress {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using kestrune::testing::BackgroundProgram;
using kestrune::testing::ProgramResult;
using testing::copy_fixture;
using ::testing::ElementsAre;
using testing::expect_receipt_pdf;
using ::testing::HasSubstr;
using testing::read_file;
using testing::ScopedVariable;
using testing::ScratchFolder;

// The user other tests run as when the machine lets us be someone else.
constexpr uid_t kOtherUser = 65534;  // nobody

// Whether `pid` has ended: no such process, or a zombie nobody has reaped yet.
bool gone(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string number, name, state;
    return !(stat >> number >> name >> state) || state == "Z";
}

// Whether `condition` holds within `limit`, asked every few milliseconds. Waits for what must
// happen; never a measure of speed.
bool eventually(const std::function<bool()>& condition, std::chrono::seconds limit) {
    const auto give_up = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= give_up) {
            return false;
        }
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

int count(const std::string& text, const std::string& needle) {
    int found = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) {
        ++found;
    }
    return found;
}

class ServiceTest : public ::testing::Test {
  protected:
    ~ServiceTest() override {
        EXPECT_TRUE(stop_service(service_folder(), 60s)) << "the test's service did not stop";
    }

    static ServiceFolder service_folder() { return ServiceFolder::open(); }
    static std::optional<pid_t> service() { return running_service(service_folder()); }
    static std::string service_log() {
        const fs::path log = service_folder().log();
        return fs::exists(log) ? read_file(log) : std::string();
    }
    static int office_starts(const std::string& log) { return count(log, " started in "); }

    fs::path receipt() { return copy_fixture("receipt.docx", folder_.path(), "收據.docx"); }
    fs::path pdf(const std::string& stem) { return folder_.path() / (stem + ".pdf"); }

    // The command of another program converting `input` to `output` with a default converter.
    static std::vector<std::string> other_program(const fs::path& input, const fs::path& output) {
        return {LEAFPRESS_CONVERT_FOR_TESTS, input.string(), output.string()};
    }
    // Converts in another process and expects the service to have done it.
    static void convert_in_another_process(const fs::path& input, const fs::path& output) {
        const ProgramResult run = kestrune::testing::run_program(other_program(input, output));
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, "service\n") << "the other process converted by itself";
        expect_receipt_pdf(output);
    }

    ScratchFolder runtime_folder_;
    ScratchFolder folder_;
    ScratchFolder tmp_;
    const ScopedVariable runtime_{"XDG_RUNTIME_DIR", runtime_folder_.path().string()};
    const ScopedVariable temp_{"TMPDIR", tmp_.path().string()};
};

TEST_F(ServiceTest, TheFirstCallerStartsItAndAnotherProcessUsesTheSameOffice) {
    ASSERT_EQ(service(), std::nullopt);
    const fs::path input = receipt();

    convert_in_another_process(input, pdf("第一張"));
    const std::optional<pid_t> started = service();
    ASSERT_TRUE(started) << "the first caller left no service running";
    convert_in_another_process(input, pdf("第二張"));

    EXPECT_EQ(service(), started);
    const std::string log = service_log();
    EXPECT_EQ(count(log, "started (process"), 1) << log;
    EXPECT_EQ(office_starts(log), 1) << log;
    EXPECT_EQ(count(log, "converted a document for process"), 2) << log;
    // Nothing beside the documents, nothing in TMPDIR, no copy left in the service's folder.
    EXPECT_THAT(folder_.names(), ElementsAre("收據.docx", "第一張.pdf", "第二張.pdf"));
    EXPECT_THAT(tmp_.names(), ElementsAre());
    EXPECT_THAT(kestrune::testing::folder_listing(service_folder().work()), ElementsAre());
}

TEST_F(ServiceTest, TwoCallersStartingItAtTheSameMomentEndWithOneService) {
    const fs::path input = receipt();
    BackgroundProgram first(other_program(input, pdf("甲")));
    BackgroundProgram second(other_program(input, pdf("乙")));
    for (BackgroundProgram* program : {&first, &second}) {
        const ProgramResult run = program->wait();
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, "service\n");
    }

    EXPECT_EQ(count(service_log(), "started (process"), 1) << service_log();
    expect_receipt_pdf(pdf("甲"));
    expect_receipt_pdf(pdf("乙"));
}

// The service's folder is private, so another user cannot even reach the socket; here it is
// opened up on purpose, and the service itself must still turn the stranger away.
TEST_F(ServiceTest, RefusesACallerOfAnotherUser) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "connecting as another user needs root";
    }
    convert_in_another_process(receipt(), pdf("收據"));
    const ServiceFolder folder = service_folder();
    for (const fs::path& path :
         {runtime_folder_.path(), folder.path().parent_path(), folder.path()}) {
        ASSERT_EQ(::chmod(path.c_str(), 0711), 0) << path;
    }
    ASSERT_EQ(::chmod(folder.socket().c_str(), 0666), 0);

    // A child that becomes the other user connects and reads: 0 closed unanswered, 1 greeted,
    // 2 could not connect, 3 could not become the other user.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setresgid(kOtherUser, kOtherUser, kOtherUser) != 0 ||
            ::setresuid(kOtherUser, kOtherUser, kOtherUser) != 0) {
            ::_exit(3);
        }
        const int socket = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, folder.socket().c_str(), sizeof address.sun_path - 1);
        if (::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::_exit(2);
        }
        const timeval patience{30, 0};
        ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
        char greeting[64];
        ::_exit(::recv(socket, greeting, sizeof greeting, 0) == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 3) {
        GTEST_SKIP() << "this machine does not let the test become user " << kOtherUser;
    }
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the service greeted a stranger; 2: no connection";
    EXPECT_THAT(service_log(), HasSubstr("refused a caller of user " + std::to_string(kOtherUser)));

    // Its own user is served as before.
    convert_in_another_process(receipt(), pdf("之後"));
}

TEST_F(ServiceTest, KilledMidConversionTheCallerConvertsByItself) {
    const fs::path input = receipt();
    convert_in_another_process(input, pdf("之前"));
    const pid_t killed = service().value_or(-1);
    ASSERT_GT(killed, 0);
    pid_t office = -1;
    Options options;
    options.on_request_sent = [&](pid_t taken) {
        if (office < 0) {
            office = taken;
            ::kill(killed, SIGKILL);
        }
    };

    Leafpress converter(options);
    converter.convert(input, pdf("收據"));

    ASSERT_GT(office, 0) << "the service never took the document";
    EXPECT_GT(converter.office_pid(), 0) << "the caller's own office should have made it";
    expect_receipt_pdf(pdf("收據"));
    EXPECT_THAT(folder_.names(), ElementsAre("之前.pdf", "收據.docx", "收據.pdf"));
    // The dead service's office follows it; the next caller starts a new service.
    EXPECT_TRUE(eventually([&] { return gone(office); }, 30s)) << "office " << office;
    convert_in_another_process(input, pdf("之後"));
    EXPECT_NE(service(), killed);
}

TEST_F(ServiceTest, EndsAfterItsIdleTimeWithoutCallers) {
    pid_t office = -1;
    Options options;
    options.service_idle_time = 1s;
    options.on_request_sent = [&office](pid_t taken) { office = taken; };
    {
        Leafpress converter(options);
        converter.convert(receipt(), pdf("收據"));  // keep_active: stays connected
        const std::optional<pid_t> started = service();
        ASSERT_TRUE(started);
        std::this_thread::sleep_for(2500ms);
        EXPECT_EQ(service(), started) << "a converter keeping its office warm keeps the service";
    }  // the last caller has gone

    EXPECT_TRUE(eventually([] { return service_log().find("stopped") != std::string::npos; }, 60s))
        << service_log();
    EXPECT_THAT(service_log(), HasSubstr("no caller for 1 s: stopping"));
    EXPECT_TRUE(eventually([&] { return gone(office); }, 30s)) << "office " << office;
    // Only its lock and its log stay.
    EXPECT_THAT(kestrune::testing::folder_listing(service_folder().path()),
                ElementsAre("lock", "log"));
    expect_receipt_pdf(pdf("收據"));
}

TEST_F(ServiceTest, ReplacesAnOfficePastItsMemoryCeiling) {
    Options options;
    options.office_memory_ceiling = 1;  // every office is past it after its first document
    Leafpress converter(options);
    converter.convert(receipt(), pdf("第一張"));
    converter.convert(receipt(), pdf("第二張"));

    EXPECT_EQ(converter.office_pid(), -1) << "the service should have made both";
    expect_receipt_pdf(pdf("第一張"));
    expect_receipt_pdf(pdf("第二張"));
    const std::string log = service_log();
    EXPECT_EQ(office_starts(log), 2) << log;
    EXPECT_EQ(count(log, "ended past the memory ceiling"), 2) << log;
}

TEST_F(ServiceTest, ReplacesAnOfficeThatDiedWhileIdle) {
    pid_t office = -1;
    Options options;
    options.on_request_sent = [&office](pid_t taken) { office = taken; };
    Leafpress converter(options);
    converter.convert(receipt(), pdf("之前"));
    const pid_t first = office;
    ASSERT_GT(first, 0);
    ASSERT_EQ(::kill(first, SIGKILL), 0);
    ASSERT_TRUE(eventually([&] { return gone(first); }, 30s));

    converter.convert(receipt(), pdf("之後"));

    EXPECT_NE(office, first);
    EXPECT_EQ(converter.office_pid(), -1) << "the service should have made it";
    expect_receipt_pdf(pdf("之後"));
    // The service notices the death when it next takes the idle office ("had ended while idle"),
    // or already when putting it back after the first conversion if the kill came before that.
    EXPECT_THAT(service_log(),
                ::testing::ContainsRegex("office " + std::to_string(first) + " (had )?ended"));
}

// A script reading a converting program's output through a pipe sees its end when the program
// ends, although the service the program started goes on running.
TEST_F(ServiceTest, ACallersPipesEndWithTheCaller) {
    const std::vector<std::string> command = other_program(receipt(), pdf("收據"));
    int pipe[2];
    ASSERT_EQ(::pipe2(pipe, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipe[1], STDERR_FILENO);
    std::vector<char*> argv;
    for (const std::string& word : command) {
        argv.push_back(const_cast<char*>(word.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    ASSERT_EQ(::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe[1]);

    std::string output;
    bool ended = false;
    const auto give_up = std::chrono::steady_clock::now() + 120s;
    while (!ended && std::chrono::steady_clock::now() < give_up) {
        pollfd ready{pipe[0], POLLIN, 0};
        if (::poll(&ready, 1, 1000) <= 0) {
            continue;
        }
        char chunk[256];
        const ssize_t got = ::read(pipe[0], chunk, sizeof chunk);
        ended = got <= 0;
        output.append(chunk, got > 0 ? static_cast<size_t>(got) : 0);
    }
    ::close(pipe[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);

    EXPECT_TRUE(ended) << "the pipe stayed open: something the program started holds it";
    EXPECT_EQ(output, "service\n");
    EXPECT_TRUE(service()) << "the service should outlive its first caller";
}

// No service: its program is missing, or the environment switches it off. The caller converts
// with an office of its own and no service runs.
// A caller that skips the library's package check (here the client alone) still gets nothing but
// Word documents converted; the log names the refusal and what confines each office.
TEST_F(ServiceTest, RefusesWhatIsNotOnlyAWordDocumentWhateverTheCallerChecked) {
    Leafpress converter;  // starts the service, and tells what confines its office
    converter.convert(receipt(), pdf("first"));
    EXPECT_THAT(
        service_log(),
        HasSubstr("(network namespace on, seccomp network filter on, landlock file rules on)"));

    ServiceClient client(Options{});
    const fs::path output = pdf("收據");
    const struct {
        const char* name;
        std::function<fs::path()> make;
        const char* refusal;
    } cases[] = {
        {"a ZIP of something else",
         [&] { return copy_fixture("not-word.zip", folder_.path(), "x.docx"); },
         "not a Word document"},
        {"a Word package that is also an OpenDocument package",
         [&] {
             const fs::path hybrid = copy_fixture("receipt.docx", folder_.path(), "hybrid.docx");
             kestrune::testing::output_of(
                 {"/usr/bin/python3", "-c",
                  "import sys, zipfile\n"
                  "with zipfile.ZipFile(sys.argv[1], 'a') as z:\n"
                  "    z.writestr('mimetype', 'application/vnd.oasis.opendocument.text')\n",
                  hybrid.string()});
             return hybrid;
         },
         "not only a Word document"},
    };
    for (const auto& document : cases) {
        SCOPED_TRACE(document.name);
        const fs::path input = document.make();
        testing::write_file(output, "");
        const int out = ::open(output.c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(out, 0);
        const ServiceAnswer answer = client.convert(input, out);
        ::close(out);
        EXPECT_EQ(answer.outcome, ServiceOutcome::refused) << answer.reason;
        EXPECT_THAT(answer.reason, HasSubstr(document.refusal));
        EXPECT_EQ(read_file(output), "");
    }
    EXPECT_THAT(service_log(), HasSubstr("not only a Word document"));
}

TEST_F(ServiceTest, WithoutAServiceTheCallerConvertsByItself) {
    const struct {
        const char* name;
        std::function<std::unique_ptr<ScopedVariable>(Options&)> set_up;
    } cases[] = {
        {"program missing",
         [this](Options& options) {
             options.service_program = folder_.path() / "leafpress-service";
             return nullptr;
         }},
        {"switched off",
         [](Options&) { return std::make_unique<ScopedVariable>("LEAFPRESS_SERVICE", "off"); }},
    };
    const fs::path input = receipt();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Options options;
        const std::unique_ptr<ScopedVariable> setting = c.set_up(options);
        Leafpress converter(options);
        converter.convert(input, pdf(c.name));

        EXPECT_GT(converter.office_pid(), 0);
        expect_receipt_pdf(pdf(c.name));
        EXPECT_EQ(service(), std::nullopt);
    }
}

// An install replaces the service's program (dpkg renames the new file over the old) or removes
// it: the service running the old file stops, and the next conversion starts the program now at
// that path. The service here runs from a copy, beside links to its helpers.
TEST_F(ServiceTest, StopsWhenItsProgramFileIsReplacedOrRemoved) {
    const fs::path built = LEAFPRESS_SERVICE_PROGRAM;
    const fs::path programs = folder_.path() / "programs";
    fs::create_directory(programs);
    for (const char* helper : {"leafpress-office", "leafpress-package-check.so"}) {
        fs::create_symlink(built.parent_path() / helper, programs / helper);
    }
    const fs::path program = programs / "leafpress-service";
    const auto install = [&] {
        fs::copy_file(built, programs / "leafpress-service.new");
        fs::rename(programs / "leafpress-service.new", program);
    };
    install();
    const fs::path input = receipt();
    Options options;
    options.service_program = program;
    pid_t office = -1;
    options.on_request_sent = [&office](pid_t taken) { office = taken; };
    Leafpress converter(options);  // keep_active: stays connected to the service between calls

    converter.convert(input, pdf("舊版"));
    const std::optional<pid_t> old = service();
    ASSERT_TRUE(old);
    ASSERT_GT(office, 0) << "the service did not convert";

    install();  // a newer install
    EXPECT_TRUE(eventually([&] { return gone(*old); }, 60s)) << service_log();
    EXPECT_THAT(service_log(), HasSubstr("the program file " + program.string() +
                                         " was replaced or removed: stopping"));
    office = -1;
    converter.convert(input, pdf("新版"));
    const std::optional<pid_t> fresh = service();
    ASSERT_TRUE(fresh) << service_log();
    EXPECT_NE(*fresh, *old);
    EXPECT_GT(office, 0) << "the new service did not convert";
    expect_receipt_pdf(pdf("新版"));

    fs::remove(program);  // a purge
    EXPECT_TRUE(eventually([&] { return gone(*fresh); }, 60s)) << service_log();
    EXPECT_EQ(service(), std::nullopt);
}

// A caller gives up on a document the service's office holds (its time-out is shorter than the
// service's, which another caller set), and the office finishes later: what it writes then goes
// to a private file of the call that gave up, never into the caller's file, which the caller may
// by then have filled otherwise and committed as a receipt.
TEST_F(ServiceTest, AnOfficeThatFinishesAfterItsCallerGaveUpWritesNothingIntoTheCallersFile) {
    const fs::path input = receipt();
    convert_in_another_process(input, pdf("之前"));  // the service, with the default time-out
    kestrune::PendingFile late(pdf("收據"));
    pid_t office = -1;
    Options options;
    options.conversion_timeout = 1ms;  // this caller waits a little past it, then gives up
    options.on_request_sent = [&office](pid_t taken) {
        office = taken;
        ::kill(taken, SIGSTOP);  // held until the caller has given up
    };
    Leafpress converter(options);

    try {
        converter.convert_into(input, late.descriptor());
        ADD_FAILURE() << "the caller did not give up";
    } catch (const ConversionError& error) {
        EXPECT_THAT(error.what(), HasSubstr("so it was given up"));
    }
    ASSERT_GT(office, 0);
    ::kill(office, SIGCONT);
    EXPECT_TRUE(eventually([&] { return count(service_log(), "converted a document") == 2; }, 60s))
        << service_log();

    EXPECT_EQ(fs::file_size(late.path()), 0u) << "the office wrote into the caller's file late";
}

}  // namespace
}  // namespace leafpress
