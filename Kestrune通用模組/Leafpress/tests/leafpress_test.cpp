// The converter end to end: real LibreOffice, real PDFs read back with pdftotext and pdffonts.
// Converters with default options convert through the suite's office service (its runtime
// folder is the test environment's); the tests of a converter's own office ask for one. The
// service itself is tested in service_test.cpp.
#include "leafpress/leafpress.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <thread>
#include <vector>

#include "common/pending_file.h"
#include "message_socket.h"
#include "office_setup.h"
#include "test_support.h"

namespace leafpress {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ::testing::AllOf;
using testing::copy_fixture;
using ::testing::ElementsAre;
using testing::expect_receipt_pdf;
using ::testing::HasSubstr;
using ::testing::Not;
using testing::output_of;
using testing::pdf_text;
using testing::read_file;
using testing::ScopedVariable;
using testing::ScratchFolder;
using testing::write_file;

// The message of the ConversionError `convert` throws; fails the test when it throws nothing.
std::string conversion_error(Leafpress& converter, const fs::path& input, const fs::path& output,
                             bool keep_active = true) {
    try {
        converter.convert(input, output, keep_active);
    } catch (const ConversionError& error) {
        return error.what();
    }
    ADD_FAILURE() << "no ConversionError for " << input;
    return {};
}

bool process_exists(pid_t pid) {
    return ::kill(pid, 0) == 0;
}

// Options of a converter that always uses an office of its own, never the user's service: what
// the tests of that office need.
Options own_office() {
    Options options;
    options.shared_service = false;
    return options;
}

class LeafpressTest : public ::testing::Test {
  protected:
    fs::path receipt() { return copy_fixture("receipt.docx", folder_.path(), "收據.docx"); }
    fs::path pdf(const std::string& stem) { return folder_.path() / (stem + ".pdf"); }

    ScratchFolder folder_;
};

TEST_F(LeafpressTest, WarmOfficeServesSeveralConversions) {
    Leafpress converter(own_office());
    const fs::path input = receipt();
    converter.convert(input, pdf("第一張"));
    const pid_t office = converter.office_pid();
    ASSERT_GT(office, 0);
    converter.convert(input, pdf("第二張"));

    EXPECT_EQ(converter.office_pid(), office);  // the same office did both
    expect_receipt_pdf(pdf("第一張"));
    expect_receipt_pdf(pdf("第二張"));
    // Nothing else is left in the folder: no temporary file, no lock file.
    EXPECT_THAT(folder_.names(), ElementsAre("收據.docx", "第一張.pdf", "第二張.pdf"));
}

TEST_F(LeafpressTest, KeepActiveFalseLetsTheOfficeGo) {
    Leafpress converter(own_office());
    converter.convert(receipt(), pdf("warm"), true);
    const pid_t warm = converter.office_pid();

    converter.convert(receipt(), pdf("cold"), false);

    EXPECT_EQ(converter.office_pid(), -1);
    EXPECT_FALSE(process_exists(warm));
    expect_receipt_pdf(pdf("cold"));
}

TEST_F(LeafpressTest, ReplacesAnExistingPdfAndTakesRelativePaths) {
    write_file(pdf("收據"), "an older receipt");
    receipt();
    const fs::path before = fs::current_path();
    fs::current_path(folder_.path());
    Leafpress converter;
    converter.convert("收據.docx", "收據.pdf");
    fs::current_path(before);

    expect_receipt_pdf(pdf("收據"));
}

// The receipt names "標楷體" (its runs marked Simplified Chinese), "Microsoft JhengHei" and
// "Calibri"; none is installed, and the aliases pick the faces. Noto's CJK collection shares one
// font program among its faces, so pdffonts calls every one of them "NotoSansCJKjp-..."; which
// face the alias picks is checked with fc-match in office_setup_test.
TEST_F(LeafpressTest, WindowsFontsRenderWithTheFreeFaces) {
    Leafpress converter;
    converter.convert(receipt(), pdf("fonts"));

    const std::string fonts = output_of({"pdffonts", pdf("fonts").string()});
    EXPECT_THAT(fonts,
                AllOf(HasSubstr("+UKaiTW "), HasSubstr("+Carlito "), HasSubstr("+NotoSansCJK")));
    EXPECT_THAT(fonts, AllOf(Not(HasSubstr("UKaiCN")), Not(HasSubstr("DejaVu"))));
}

// A bad input or output: each is refused with its cause named, and leaves nothing behind.
struct BadRequest {
    const char* name;
    // Creates what the case needs in `folder`; returns the input and output paths.
    std::function<std::pair<fs::path, fs::path>(const fs::path& folder)> set_up;
    const char* cause;
};

void PrintTo(const BadRequest& request, std::ostream* out) {
    *out << request.name;
}

class BadRequestTest : public LeafpressTest, public ::testing::WithParamInterface<BadRequest> {};

TEST_P(BadRequestTest, IsRefusedAndLeavesNothingBehind) {
    const auto [input, output] = GetParam().set_up(folder_.path());
    const std::vector<std::string> before = folder_.names();
    Leafpress converter;

    const std::string message = conversion_error(converter, input, output);

    EXPECT_THAT(message, AllOf(HasSubstr(input.string()), HasSubstr(GetParam().cause)));
    EXPECT_EQ(folder_.names(), before);
}

std::pair<fs::path, fs::path> text_named_docx(const fs::path& folder) {
    write_file(folder / "備忘.docx", "買受人：喬木文具行\nnot a Word document\n");
    return {folder / "備忘.docx", folder / "備忘.pdf"};
}

INSTANTIATE_TEST_SUITE_P(
    Leafpress, BadRequestTest,
    ::testing::Values(
        BadRequest{"missing_input",
                   [](const fs::path& folder) {
                       return std::pair{folder / "沒有.docx", folder / "沒有.pdf"};
                   },
                   "the input file does not exist"},
        BadRequest{"input_is_a_folder",
                   [](const fs::path& folder) {
                       fs::create_directory(folder / "資料夾.docx");
                       return std::pair{folder / "資料夾.docx", folder / "資料夾.pdf"};
                   },
                   "not a regular file"},
        BadRequest{"text_file_named_docx", text_named_docx,
                   "not a Word document (not a ZIP package)"},
        BadRequest{"empty_file",
                   [](const fs::path& folder) {
                       write_file(folder / "空.docx", "");
                       return std::pair{folder / "空.docx", folder / "空.pdf"};
                   },
                   "not a Word document"},
        BadRequest{"zip_of_something_else",
                   [](const fs::path& folder) {
                       return std::pair{copy_fixture("not-word.zip", folder, "壓縮.docx"),
                                        folder / "壓縮.pdf"};
                   },
                   "not a Word document (a ZIP archive without [Content_Types].xml)"},
        BadRequest{"main_part_is_not_xml",
                   [](const fs::path& folder) {
                       return std::pair{copy_fixture("broken-main-part.docx", folder, "壞.docx"),
                                        folder / "壞.pdf"};
                   },
                   "LibreOffice cannot open the document"},
        BadRequest{"output_folder_missing",
                   [](const fs::path& folder) {
                       return std::pair{copy_fixture("receipt.docx", folder, "收據.docx"),
                                        folder / "沒有這個資料夾" / "收據.pdf"};
                   },
                   "does not exist"},
        BadRequest{"output_is_a_folder",
                   [](const fs::path& folder) {
                       fs::create_directory(folder / "收據.pdf");
                       return std::pair{copy_fixture("receipt.docx", folder, "收據.docx"),
                                        folder / "收據.pdf"};
                   },
                   "the output path is a folder"}),
    [](const ::testing::TestParamInfo<BadRequest>& info) { return std::string(info.param.name); });

TEST_F(LeafpressTest, FailureKeepsAnExistingPdfAsItWas) {
    const auto [input, output] = text_named_docx(folder_.path());
    write_file(output, "yesterday's receipt");
    Leafpress converter;

    conversion_error(converter, input, output);

    EXPECT_EQ(read_file(output), "yesterday's receipt");
}

TEST_F(LeafpressTest, OfficeKilledMidConversionFailsAndTheNextCallStartsAnother) {
    pid_t killed = -1;
    Options options = own_office();
    options.on_request_sent = [&killed](pid_t office) {
        if (killed < 0) {
            killed = office;
            ::kill(office, SIGKILL);
        }
    };
    Leafpress converter(options);
    const fs::path input = receipt();

    EXPECT_THAT(conversion_error(converter, input, pdf("收據")),
                AllOf(HasSubstr("the office ended while converting"), HasSubstr("signal 9")));
    EXPECT_THAT(folder_.names(), ElementsAre("收據.docx"));

    converter.convert(input, pdf("收據"));
    EXPECT_NE(converter.office_pid(), killed);
    expect_receipt_pdf(pdf("收據"));
}

TEST_F(LeafpressTest, OfficeThatDiedWhileIdleIsReplaced) {
    Leafpress converter(own_office());
    const fs::path input = receipt();
    converter.convert(input, pdf("之前"));
    const pid_t first = converter.office_pid();
    ASSERT_EQ(::kill(first, SIGKILL), 0);

    converter.convert(input, pdf("之後"));

    EXPECT_NE(converter.office_pid(), first);
    expect_receipt_pdf(pdf("之後"));
}

// An office that does not answer in time is killed, and the call fails cleanly.
struct Slowness {
    const char* name;
    Options options;
    const char* stage;
};

void PrintTo(const Slowness& slowness, std::ostream* out) {
    *out << slowness.name;
}

class TimeOutTest : public LeafpressTest, public ::testing::WithParamInterface<Slowness> {};

TEST_P(TimeOutTest, StopsTheOfficeAndLeavesNothing) {
    Options options = GetParam().options;
    pid_t office = -1;
    options.on_request_sent = [&office](pid_t pid) { office = pid; };
    Leafpress converter(options);
    const fs::path input = receipt();

    EXPECT_THAT(conversion_error(converter, input, pdf("收據")),
                AllOf(HasSubstr("did not answer within 1 ms while"), HasSubstr(GetParam().stage)));

    EXPECT_EQ(converter.office_pid(), -1);
    if (office > 0) {
        EXPECT_FALSE(process_exists(office));
    }
    EXPECT_THAT(folder_.names(), ElementsAre("收據.docx"));
}

Options with_timeouts(std::chrono::milliseconds startup, std::chrono::milliseconds conversion) {
    Options options = own_office();
    options.startup_timeout = startup;
    options.conversion_timeout = conversion;
    return options;
}

INSTANTIATE_TEST_SUITE_P(
    Leafpress, TimeOutTest,
    ::testing::Values(Slowness{"starting", with_timeouts(1ms, 120s), "starting"},
                      Slowness{"converting", with_timeouts(120s, 1ms), "converting"}),
    [](const ::testing::TestParamInfo<Slowness>& info) { return std::string(info.param.name); });

TEST_F(LeafpressTest, DestructorEndsTheOffice) {
    pid_t office = -1;
    {
        Leafpress converter(own_office());
        converter.convert(receipt(), pdf("收據"));
        office = converter.office_pid();
        ASSERT_TRUE(process_exists(office));
    }
    EXPECT_FALSE(process_exists(office));
}

TEST_F(LeafpressTest, TwoConvertersWorkSideBySideWithTheirOwnOffices) {
    Leafpress first(own_office());
    Leafpress second(own_office());
    const fs::path input = receipt();
    std::thread other([&] { second.convert(input, pdf("乙")); });
    first.convert(input, pdf("甲"));
    other.join();

    EXPECT_NE(first.office_pid(), second.office_pid());
    expect_receipt_pdf(pdf("甲"));
    expect_receipt_pdf(pdf("乙"));
}

TEST_F(LeafpressTest, MissingHelperIsAClearError) {
    Options options = own_office();
    options.helper = folder_.path() / "leafpress-office";
    Leafpress converter(options);

    EXPECT_THAT(conversion_error(converter, receipt(), pdf("收據")),
                HasSubstr("cannot start the office helper " + options.helper.string()));
    EXPECT_THAT(folder_.names(), ElementsAre("收據.docx"));
}

TEST_F(LeafpressTest, AWornOfficeIsReplacedBetweenConversionsUnseenByTheCaller) {
    const struct {
        const char* name;
        std::size_t conversions_per_office;
        std::size_t memory_ceiling;
        std::vector<bool> office_kept_after;  // whether the office stays after each conversion
    } cases[] = {
        {"after two conversions", 2, Options{}.office_memory_ceiling, {true, false, true}},
        {"past its memory ceiling", 100, 1, {false, false, false}},
    };
    const fs::path input = receipt();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Options options = own_office();
        options.conversions_per_office = c.conversions_per_office;
        options.office_memory_ceiling = c.memory_ceiling;
        Leafpress converter(options);
        for (std::size_t i = 0; i < c.office_kept_after.size(); ++i) {
            converter.convert(input, pdf("收據" + std::to_string(i)));
            expect_receipt_pdf(pdf("收據" + std::to_string(i)));
            EXPECT_EQ(converter.office_pid() > 0, c.office_kept_after[i]) << "conversion " << i;
        }
    }
}

TEST_F(LeafpressTest, ConvertsChineseFolderNamesInTheCLocaleAndLeavesTmpdirEmpty) {
    const kestrune::testing::ScratchFolder tmp;
    {
        const ScopedVariable locale("LC_ALL", "POSIX");
        const ScopedVariable temp("TMPDIR", tmp.path().string());
        Leafpress converter(own_office());
        fs::create_directories(folder_ / "子資料夾");
        converter.convert(receipt(), folder_ / "子資料夾" / "收據.pdf");
        expect_receipt_pdf(folder_ / "子資料夾" / "收據.pdf");
    }
    EXPECT_THAT(tmp.names(), ElementsAre());
}

// The office's lock files ("~lock.<name>#") in `folders`.
std::vector<std::string> lock_files(const std::vector<fs::path>& folders) {
    std::vector<std::string> locks;
    for (const fs::path& folder : folders) {
        std::error_code error;
        for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
             entry.increment(error)) {
            if (entry->path().filename().string().find("~lock.") != std::string::npos) {
                locks.push_back(entry->path().string());
            }
        }
    }
    return locks;
}

// The work folders of every office profile slot.
std::vector<fs::path> work_folders() {
    std::vector<fs::path> folders;
    for (const std::string& name : kestrune::testing::folder_listing(profile_root())) {
        folders.push_back(profile_root() / name / "work");
    }
    return folders;
}

TEST_F(LeafpressTest, TheOfficeWorksOnPrivateCopiesAndNeverTouchesTheCallersFolders) {
    const fs::path input = receipt();
    std::vector<std::string> locks_in_private_copies;
    std::vector<std::string> locks_beside_the_documents;
    Options options = own_office();
    options.on_request_sent = [&](pid_t) {
        // While the office has the document open, its lock file stands beside what it opened.
        const auto give_up = std::chrono::steady_clock::now() + 60s;
        while (locks_in_private_copies.empty() && std::chrono::steady_clock::now() < give_up) {
            locks_in_private_copies = lock_files(work_folders());
            locks_beside_the_documents = lock_files({folder_.path()});
            std::this_thread::sleep_for(1ms);
        }
    };
    Leafpress converter(options);
    converter.convert(input, pdf("收據"));

    EXPECT_THAT(locks_in_private_copies, Not(ElementsAre()));
    EXPECT_THAT(locks_beside_the_documents, ElementsAre());
    EXPECT_THAT(folder_.names(), ElementsAre("收據.docx", "收據.pdf"));
    expect_receipt_pdf(pdf("收據"));
}

// Someone who may write in the output folder swaps the hidden temporary PDF for a link to
// another file while the office converts: the office writes through the descriptor the file was
// created with, so nothing is written through the link, and the PDF never becomes the link.
TEST_F(LeafpressTest, ATemporaryPdfSwappedForALinkWritesNothingThroughIt) {
    const fs::path input = receipt();
    const fs::path victim = folder_.path() / "other-receipt.pdf";
    const struct {
        const char* name;
        bool shared_service;
    } cases[] = {{"an office of its own", false}, {"the service's office", true}};
    for (const auto& route : cases) {
        SCOPED_TRACE(route.name);
        testing::write_file(victim, "another customer's receipt\n");
        Options options;
        options.shared_service = route.shared_service;
        options.on_request_sent = [&](pid_t) {
            for (const std::string& name : folder_.names()) {
                if (name.starts_with(".收據.pdf.")) {
                    fs::remove(folder_.path() / name);
                    fs::create_symlink(victim, folder_.path() / name);
                }
            }
        };
        Leafpress converter(options);
        EXPECT_THAT(conversion_error(converter, input, pdf("收據")),
                    HasSubstr("the temporary file was replaced by a symbolic link"));
        EXPECT_EQ(read_file(victim), "another customer's receipt\n");
        EXPECT_FALSE(fs::exists(fs::symlink_status(pdf("收據"))));
        EXPECT_THAT(folder_.names(), ElementsAre("other-receipt.pdf", "收據.docx"));
    }
}

// Whether process `pid` has the file `file` open (any descriptor of it leads there).
bool holds_file(pid_t pid, const struct stat& file) {
    const fs::path fds = "/proc/" + std::to_string(pid) + "/fd";
    std::error_code error;
    for (fs::directory_iterator entry(fds, error), end; !error && entry != end;
         entry.increment(error)) {
        struct stat open {};
        if (::stat(entry->path().c_str(), &open) == 0 && open.st_dev == file.st_dev &&
            open.st_ino == file.st_ino) {
            return true;
        }
    }
    return false;
}

// convert_into: the caller's own pending file filled through its descriptor, by either office,
// then committed by the caller; the folder holds nothing else. Only the converter's own office
// ever holds the caller's file: the service's office writes a private file, so one that goes on
// after its caller gave up cannot write into a receipt the caller committed meanwhile.
TEST_F(LeafpressTest, ConvertIntoFillsTheCallersFileWhichOnlyItsOwnOfficeEverHolds) {
    const fs::path input = receipt();
    const struct {
        const char* name;
        bool shared_service;
        bool office_holds_the_file;
    } routes[] = {{"an office of its own", false, true}, {"the service's office", true, false}};
    for (const auto& route : routes) {
        SCOPED_TRACE(route.name);
        kestrune::PendingFile pdf(this->pdf("收據"));
        // Longer than any PDF of the receipt: the PDF must cut the file to its own length.
        pdf.write(std::string(std::size_t{4} << 20, 'x'));
        struct stat file {};
        ASSERT_EQ(::fstat(pdf.descriptor(), &file), 0);
        std::optional<bool> held;
        Options options;
        options.shared_service = route.shared_service;
        options.on_request_sent = [&](pid_t office) { held = holds_file(office, file); };
        Leafpress converter(options);

        converter.convert_into(input, pdf.descriptor());

        ASSERT_TRUE(held.has_value()) << "no office took the document";
        EXPECT_EQ(*held, route.office_holds_the_file);
        EXPECT_EQ(converter.office_pid() > 0, !route.shared_service) << "the wrong office made it";
        EXPECT_EQ(::lseek(pdf.descriptor(), 0, SEEK_CUR), off_t{4} << 20) << "offset moved";
        pdf.commit();
        expect_receipt_pdf(this->pdf("收據"));
        EXPECT_THAT(read_file(this->pdf("收據")), ::testing::EndsWith("%%EOF\n"));
        EXPECT_THAT(folder_.names(), ElementsAre("收據.docx", "收據.pdf"));
        fs::remove(this->pdf("收據"));
    }
}

// A descriptor convert_into cannot fill is refused before any office sees the document, with
// the cause named, and nothing written into it.
TEST_F(LeafpressTest, ConvertIntoRefusesADescriptorItCannotFill) {
    const fs::path input = receipt();
    const fs::path file = folder_.path() / "舊的.pdf";
    write_file(file, "yesterday's receipt");
    int pipe_ends[2];
    ASSERT_EQ(::pipe2(pipe_ends, O_CLOEXEC), 0);
    const Descriptor pipe_out(pipe_ends[0]);
    const Descriptor pipe_in(pipe_ends[1]);
    const Descriptor read_only(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    const Descriptor write_only(::open(file.c_str(), O_WRONLY | O_CLOEXEC));
    const Descriptor folder(::open(folder_.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const struct {
        const char* name;
        int fd;
        const char* cause;
    } cases[] = {
        {"not open", 1000, "the PDF's file descriptor is not open"},
        {"read only", read_only.get(), "not a regular file open for reading and writing"},
        {"write only", write_only.get(), "not a regular file open for reading and writing"},
        {"a pipe", pipe_in.get(), "not a regular file open for reading and writing"},
        {"a folder", folder.get(), "not a regular file open for reading and writing"},
    };
    const std::vector<std::string> before = folder_.names();
    Leafpress converter;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            converter.convert_into(input, c.fd);
            ADD_FAILURE() << "no ConversionError";
        } catch (const ConversionError& error) {
            EXPECT_THAT(error.what(), AllOf(HasSubstr(input.string()), HasSubstr(c.cause)));
        }
    }
    EXPECT_EQ(read_file(file), "yesterday's receipt");
    EXPECT_EQ(folder_.names(), before);
}

// A conversion into the caller's file that fails (here: its office is killed while it converts)
// is a ConversionError naming the file, and its office is gone when the call returns, so
// nothing writes into the file afterwards.
TEST_F(LeafpressTest, ConvertIntoAFileThatFailsLeavesNoOfficeWritingIt) {
    const fs::path input = receipt();
    kestrune::PendingFile pdf(this->pdf("收據"));
    pid_t office = -1;
    Options options = own_office();
    options.on_request_sent = [&office](pid_t taken) {
        office = taken;
        ::kill(taken, SIGKILL);
    };
    Leafpress converter(options);

    try {
        converter.convert_into(input, pdf.descriptor());
        ADD_FAILURE() << "no ConversionError";
    } catch (const ConversionError& error) {
        EXPECT_THAT(error.what(), AllOf(HasSubstr("the office ended while converting"),
                                        HasSubstr(pdf.path().filename().string())));
    }
    ASSERT_GT(office, 0);
    EXPECT_FALSE(process_exists(office));
    EXPECT_EQ(converter.office_pid(), -1);
}

}  // namespace
}  // namespace leafpress
