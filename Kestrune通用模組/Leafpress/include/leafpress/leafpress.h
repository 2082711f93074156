// Leafpress: Word documents (.docx) to PDF with LibreOffice.
//
// Conversions go through the user's office service (leafpress-service, installed beside the
// library: <prefix>/libexec/kestrune next to <prefix>/lib): one service per user keeps one or
// two warm offices for every program of that user, so only the first conversion of a session
// pays for starting an office. The first conversion that finds no service running starts one;
// it ends after an idle time without callers. When the service cannot be reached, started, or
// fails, the converter converts with an office of its own instead: the service never makes a
// conversion fail (a document the service's office refused, or that held it past the time-out,
// is not tried again: see Options::conversion_timeout). A converter's own office
// ("leafpress-office", beside the service) loads LibreOffice once and converts one document per
// request; with keep_active it stays warm for the next call. Two converters never share an own
// office, and may convert at the same moment.
//
// An office's memory grows a little with every document it converts. So that a program that runs
// all year stays bounded, a warm office is ended after a number of conversions, or as soon as it
// has grown past a memory ceiling, and the next call starts a fresh one (see Options).
//
// The office never sees the caller's folders: it converts private copies (no lock or temporary
// files of its own appear beside the documents) and leaves nothing in TMPDIR. Files that are not
// Word packages are refused before any office sees them.
//
// Thread rule: one instance may be used from several threads; its calls run one at a time.
//
// The offices render the Windows fonts the documents name with free faces: "標楷體" with
// AR PL UKai TW, "Microsoft JhengHei" with Noto Sans CJK TC, "Calibri" with Carlito.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace leafpress {

// Thrown for every conversion failure; what() names the input and the cause.
class ConversionError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Settings of one converter. The defaults suit every caller; tests shorten the time-outs.
struct Options {
    // Longest wait for the office to start (load its libraries, open its profile).
    std::chrono::milliseconds startup_timeout{60'000};
    // Longest wait for one document once an office has it. Large documents take seconds. A
    // document that takes longer fails with a time-out and is never given to another office (the
    // service's other office or an own office), so one stuck document holds one office, for this
    // long at most (through a service another caller started, its office is stopped at that
    // service's own time-out).
    std::chrono::milliseconds conversion_timeout{120'000};
    // The helper program; empty: found beside the library (see above).
    std::filesystem::path helper;
    // A warm office is ended after this many conversions (the next call starts a fresh one)...
    std::size_t conversions_per_office = 100;
    // ...or as soon as its resident memory exceeds this many bytes after a conversion.
    std::size_t office_memory_ceiling = std::size_t{768} << 20;
    // Called with the office's process id once the office has taken a request, while it
    // converts (an office of the service's, or this converter's own). Lets a test end the office
    // or the service in the middle of a conversion.
    std::function<void(pid_t)> on_request_sent;

    // Convert through the user's office service, starting it when none runs; false: always with
    // this converter's own office. The environment variable LEAFPRESS_SERVICE=off makes it false
    // for every converter of a process.
    bool shared_service = true;
    // The service program; empty: found beside the library.
    std::filesystem::path service_program;
    // A service this converter starts ends after this long without callers. It takes the other
    // settings above too (conversions per office, memory ceiling, time-outs); a service already
    // running keeps those of the caller that started it.
    std::chrono::seconds service_idle_time{300};
};

class Leafpress {
  public:
    // Starts nothing: the office starts on the first conversion.
    explicit Leafpress(Options options = {});
    // Ends the warm office helper, if any.
    ~Leafpress();
    // A moved-from Leafpress may only be destroyed or assigned to.
    Leafpress(Leafpress&&) noexcept;
    Leafpress& operator=(Leafpress&&) noexcept;
    Leafpress(const Leafpress&) = delete;
    Leafpress& operator=(const Leafpress&) = delete;

    // Converts the Word file `input_docx` to a PDF at `output_pdf` (relative paths are taken
    // from the current folder; an existing file there is replaced). Returns only when the PDF is
    // complete: it is written under a temporary name in the target folder (convert_into, below,
    // fills it), flushed to the disk, then renamed (kestrune::PendingFile).
    // keep_active: keep the office warm for the next call; false lets it go after this call
    // (this converter's own office ends; its connection to the service closes, and the service
    // may go idle). Starts the service, or the own office, when none runs, and a new one when
    // the last one died.
    //
    // Throws ConversionError when the input is missing, is not a Word (OOXML) package, the
    // office cannot open or export it, the office dies or does not answer in time (it is then
    // killed). On failure nothing is left behind: no temporary file, and output_pdf as it was.
    void convert(const std::filesystem::path& input_docx, const std::filesystem::path& output_pdf,
                 bool keep_active = true);

    // Converts the Word file `input_docx` to a PDF in the file open at the descriptor
    // `output_pdf`, for a caller that makes its file atomic itself (the temporary file of a
    // kestrune::PendingFile, committed with others): the PDF's bytes fill the file from its
    // start and the file is cut to their length; the descriptor's offset is left alone, the
    // descriptor stays open and the caller's, and the file is not necessarily flushed (the
    // caller's commit does that). The same input checks, office, service and keep_active as
    // convert. `output_pdf` must be a regular file open for reading and writing (O_RDWR;
    // anything else is refused, see below), which nothing else writes meanwhile.
    //
    // Throws ConversionError as convert does, and when `output_pdf` is not a regular file open
    // for reading and writing, or cannot be written. On failure the file may hold part of a PDF:
    // the caller discards it (a PendingFile that is not committed removes itself).
    //
    // No late writes: once this returns or throws, nothing writes into `output_pdf` any more, so
    // a file committed after a successful return is never changed by a conversion that failed
    // or was given up. The service's office never sees `output_pdf`: it writes into a private
    // anonymous file of this call, whose bytes are copied into `output_pdf` only after the
    // service answered that the PDF is complete; a service office that goes on after the caller
    // gave up (a time-out, a service that ended, a request it took late) writes only into that
    // private file. This converter's own office writes into `output_pdf` directly, and has
    // answered, or been killed and reaped, before this returns.
    void convert_into(const std::filesystem::path& input_docx, int output_pdf,
                      bool keep_active = true);

    // The process id of this converter's own running office helper, or -1 when none runs (as
    // while it converts through the service).
    pid_t office_pid() const;

  private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace leafpress
