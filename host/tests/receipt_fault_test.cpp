// Faults while the receipt worker issues real receipts (real template, real office): an output
// folder that cannot be written, a full disk, the office helper killed during the conversion, a
// missing template. For each: the failed receipt is journalled (or, where the journal itself
// cannot be written, its entry goes to the log), leaves no files, the busy event is cleared, and
// the next request succeeds once the fault is gone.
#include <signal.h>
#include <sys/mount.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "common/pending_file.h"
#include "host/desktop/receipt_outcome.h"
#include "host/desktop/receipt_worker.h"
#include "host/receipt/receipt_issuer.h"
#include "host/receipt/tests/receipt_test_support.h"
#include "host/receipt/tests/sample_request.h"

namespace kestrune::receipt {
namespace {

namespace fs = std::filesystem;
using channels::ReceiptRequest;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using namespace std::chrono_literals;

// Waits for `done` to hold; fails the test after a generous bound, so a hang shows as a failure
// rather than a stuck suite.
void wait_until(const std::function<bool()>& done, const char* what) {
    const auto give_up = std::chrono::steady_clock::now() + 5min;
    while (!done()) {
        ASSERT_LT(std::chrono::steady_clock::now(), give_up) << "still waiting: " << what;
        std::this_thread::sleep_for(5ms);
    }
}

// A tmpfs mounted over a folder for one test; unmounted when the object dies.
class TmpfsMount {
  public:
    // Mounts with `flags` (MS_RDONLY, ...) and tmpfs `options` ("size=16k"); an empty optional,
    // with the reason in `why_not`, when it cannot (mounting needs CAP_SYS_ADMIN).
    static std::optional<TmpfsMount> make(const fs::path& folder, unsigned long flags,
                                          const std::string& options, std::string& why_not) {
        fs::create_directories(folder);
        if (::mount("tmpfs", folder.c_str(), "tmpfs", flags, options.c_str()) != 0) {
            why_not = "this machine does not let the test mount a tmpfs (" +
                      std::string(std::strerror(errno)) + "); needs root with CAP_SYS_ADMIN";
            return std::nullopt;
        }
        return TmpfsMount(folder);
    }
    TmpfsMount(TmpfsMount&& other) noexcept : folder_(std::exchange(other.folder_, {})) {}
    TmpfsMount& operator=(TmpfsMount&& other) noexcept {
        if (this != &other) {
            unmount();
            folder_ = std::exchange(other.folder_, {});
        }
        return *this;
    }
    ~TmpfsMount() { unmount(); }
    // Mounts the same tmpfs again, writable, with `options` ("size=64m").
    void remount_writable(const std::string& options) const {
        ASSERT_EQ(::mount("tmpfs", folder_.c_str(), "tmpfs", MS_REMOUNT, options.c_str()), 0)
            << std::strerror(errno);
    }

  private:
    explicit TmpfsMount(fs::path folder) : folder_(std::move(folder)) {}
    void unmount() {
        if (!folder_.empty()) {
            ::umount2(folder_.c_str(), MNT_DETACH);
        }
    }
    fs::path folder_;
};

// The process id of our child "leafpress-office" (the converter's helper), or -1.
pid_t office_helper() {
    return kestrune::testing::child_process(::getpid(), "leafpress-offi");
}

// Kills the first office helper it sees. The helper starts only inside a conversion (the
// converter starts its office on its first PDF), so the kill lands in the middle of a receipt.
class HelperKiller {
  public:
    HelperKiller()
        : thread_([this] {
              while (!stop_) {
                  if (const pid_t helper = office_helper(); helper > 0) {
                      ::kill(helper, SIGKILL);
                      killed_ = helper;
                      return;
                  }
                  std::this_thread::sleep_for(2ms);
              }
          }) {}
    ~HelperKiller() { stop(); }
    void stop() {
        stop_ = true;
        if (thread_.joinable()) {
            thread_.join();
        }
    }
    pid_t killed() const { return killed_; }

  private:
    std::atomic<bool> stop_ = false;
    std::atomic<pid_t> killed_ = -1;
    std::thread thread_;
};

// One test's world: the folders, the settings the issuer gets, and whatever holds the fault.
struct Scene {
    kestrune::testing::ScratchFolder temp;
    fs::path out = temp / "收據";
    ReceiptSettings settings = testing::settings_for(out);
    std::optional<TmpfsMount> mount;
    std::optional<HelperKiller> killer;
};

struct Fault {
    const char* name;
    // Makes the fault; returns why it cannot be made on this machine, or nothing.
    std::function<std::optional<std::string>(Scene&)> make;
    std::function<void(Scene&)> remove;
    const char* reason;           // a part of the failure's text
    bool journal_can_be_written;  // false: the failed entry goes to the log instead
};
void PrintTo(const Fault& fault, std::ostream* os) {
    *os << fault.name;
}

const Fault kFaults[] = {
    {"output_folder_runs_through_a_file",
     [](Scene& s) -> std::optional<std::string> {
         std::ofstream(s.temp / "檔案") << "a file where a folder should be";
         s.out = s.temp / "檔案" / "收據";
         s.settings.output_folder = s.out;
         return std::nullopt;
     },
     [](Scene& s) { fs::remove(s.temp / "檔案"); }, "Not a directory", false},
    {"output_folder_read_only",
     [](Scene& s) -> std::optional<std::string> {
         std::string why_not;
         s.mount = TmpfsMount::make(s.out, MS_RDONLY, "", why_not);
         return s.mount ? std::nullopt : std::optional(why_not);
     },
     [](Scene& s) { s.mount->remount_writable(""); }, "Read-only file system", false},
    {"disk_full",
     // Room for the journal's lines, none for the receipt.
     [](Scene& s) -> std::optional<std::string> {
         std::string why_not;
         s.mount = TmpfsMount::make(s.out, 0, "size=16k", why_not);
         return s.mount ? std::nullopt : std::optional(why_not);
     },
     [](Scene& s) { s.mount->remount_writable("size=64m"); }, "No space left on device", true},
    // The converter's own office: one of the user's office service dying mid-conversion is
    // not a fault a receipt sees (the converter then converts by itself; Leafpress's tests).
    {"office_helper_killed",
     [](Scene& s) -> std::optional<std::string> {
         ::setenv("LEAFPRESS_SERVICE", "off", 1);
         s.killer.emplace();
         return std::nullopt;
     },
     [](Scene& s) {
         s.killer->stop();
         ::unsetenv("LEAFPRESS_SERVICE");
         EXPECT_GT(s.killer->killed(), 0) << "the helper was never seen";
     },
     "office", true},
    {"template_missing",
     [](Scene& s) -> std::optional<std::string> {
         s.settings.template_path = s.temp / "範本.docx";
         return std::nullopt;
     },
     [](Scene& s) {
         fs::copy_file(testing::settings_for(s.out).template_path, s.temp / "範本.docx");
     },
     "範本.docx", true},
};

// The hidden temporary files (kestrune::PendingFile) in `folder`; none when it cannot be read.
std::vector<std::string> temporary_files(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if (pending_target_name(name)) {
            names.push_back(name);
        }
    }
    return names;
}

class ReceiptFault : public ::testing::TestWithParam<Fault> {};

TEST_P(ReceiptFault, IsJournalledClearsTheEventAndTheNextRequestSucceeds) {
    const Fault& fault = GetParam();
    Scene scene;
    if (const auto why_not = fault.make(scene)) {
        GTEST_SKIP() << *why_not;
    }

    std::mutex mutex;
    std::vector<std::string> warnings;  // what the program logs: the issuer's and the failures told
    const Warn warn = [&](const std::string& message) {
        const std::lock_guard lock(mutex);
        warnings.push_back(message);
    };
    std::vector<bool> issued;
    ReceiptIssuer issuer(scene.settings, warn);
    channels::Queue queue;
    channels::Event busy;
    // As the window's receipts do (window_receipts.h): a failure is logged and told.
    ReceiptWorker worker(queue, busy, [&](const ReceiptRequest& request) {
        try {
            const IssuedReceipt receipt = issuer.issue(request);
            const std::lock_guard lock(mutex);
            issued.push_back(true);
            return issued_outcome(receipt);
        } catch (const ReceiptFailure& failure) {
            warn(std::string("the receipt was not issued: ") + failure.what());
            const std::lock_guard lock(mutex);
            issued.push_back(false);
            return not_issued_outcome(request, failure.kind());
        }
    });

    ReceiptRequest first = testing::sample_request();
    first.set("買受人", "第一位");
    queue.put(first);
    wait_until(
        [&] {
            const std::lock_guard lock(mutex);
            return issued.size() == 1;
        },
        "the first receipt");
    wait_until([&] { return !busy.is_set(); }, "the busy event to clear");
    {
        const std::lock_guard lock(mutex);
        ASSERT_EQ(issued, std::vector<bool>{false}) << "the fault did not stop the receipt";
        ASSERT_FALSE(warnings.empty());
        EXPECT_THAT(warnings.back(), HasSubstr(fault.reason));
    }
    EXPECT_TRUE(testing::receipt_files(scene.out).empty()) << "the failed receipt left files";
    EXPECT_THAT(temporary_files(scene.out), IsEmpty())
        << "the failed receipt left a temporary file";

    fault.remove(scene);
    ReceiptRequest second = testing::sample_request();
    second.set("買受人", "第二位");
    queue.put(second);
    queue.put(std::nullopt);
    worker.join();

    EXPECT_FALSE(busy.is_set());
    EXPECT_EQ(issued, (std::vector<bool>{false, true}));
    const std::vector<std::string> files = testing::receipt_files(scene.out);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_THAT(files[1], HasSubstr("第二位"));
    EXPECT_THAT(testing::pdf_text(scene.out / files[1]), HasSubstr("第二位"));

    std::vector<std::string> events;
    for (const nlohmann::json& line : testing::journal_lines(scene.out)) {
        // A received line names the files the receipt was to have; only its event counts here.
        const std::string event = line["event"];
        events.push_back(event + " " +
                         (event == "received" ? "" : line.value("reason", line.value("pdf", ""))));
    }
    if (fault.journal_can_be_written) {
        ASSERT_EQ(events.size(), 4u);
        EXPECT_EQ(events[0], "received ");
        EXPECT_THAT(events[1], HasSubstr("failed "));
        EXPECT_THAT(events[1], HasSubstr(fault.reason));
    } else {
        // The folder could not hold the journal: the log has the failed entry whole.
        ASSERT_EQ(events.size(), 2u);
        std::string log;
        for (const std::string& warning : warnings) {
            log += warning + "\n";
        }
        EXPECT_THAT(log, HasSubstr("\"event\":\"failed\""));
        EXPECT_THAT(log, HasSubstr("第一位"));
    }
    EXPECT_EQ(events[events.size() - 2], "received ");
    EXPECT_THAT(events.back(), HasSubstr("issued "));
    EXPECT_THAT(events.back(), HasSubstr("第二位"));
}

INSTANTIATE_TEST_SUITE_P(Faults, ReceiptFault, ::testing::ValuesIn(kFaults),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kestrune::receipt
