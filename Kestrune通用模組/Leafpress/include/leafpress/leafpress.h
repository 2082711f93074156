// Leafpress: Word documents (.docx) to PDF with LibreOffice.
//
// A Leafpress owns at most one office helper process ("leafpress-office", installed beside the
// library: <prefix>/libexec/kestrune next to <prefix>/lib). The helper loads LibreOffice once and
// converts one document per request; with keep_active it stays warm for the next call, so only the
// first conversion pays the office's start-up. Every Leafpress has its own helper and its own
// office profile: two instances never share an office, and may convert at the same moment.
//
// An office's memory grows a little with every document it converts. So that a program that runs
// all year stays bounded, a warm office is ended after a number of conversions, or as soon as it
// has grown past a memory ceiling, and the next call starts a fresh one (see Options).
//
// The office never sees the caller's folders: it converts private copies (no lock or temporary
// files of its own appear beside the documents) and leaves nothing in TMPDIR.
//
// Thread rule: one instance may be used from several threads; its calls run one at a time.
//
// The helper renders the Windows fonts the documents name with free faces: "標楷體" with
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
    // Longest wait for one document once the office runs. Large documents take seconds.
    std::chrono::milliseconds conversion_timeout{120'000};
    // The helper program; empty: found beside the library (see above).
    std::filesystem::path helper;
    // A warm office is ended after this many conversions (the next call starts a fresh one)...
    std::size_t conversions_per_office = 100;
    // ...or as soon as its resident memory exceeds this many bytes after a conversion.
    std::size_t office_memory_ceiling = std::size_t{768} << 20;
    // Called with the helper's process id once the office has taken a request, while it
    // converts. Lets a test end the office in the middle of a conversion.
    std::function<void(pid_t)> on_request_sent;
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
    // complete: it is written under a temporary name in the target folder, flushed to the disk,
    // then renamed (kestrune::PendingFile).
    // keep_active: keep the office warm for the next call; false ends it after this call.
    // Starts the office when none runs, and starts a new one when the last one died.
    //
    // Throws ConversionError when the input is missing, is not a Word (OOXML) package, the
    // office cannot open or export it, the office dies or does not answer in time (it is then
    // killed). On failure nothing is left behind: no temporary file, and output_pdf as it was.
    void convert(const std::filesystem::path& input_docx, const std::filesystem::path& output_pdf,
                 bool keep_active = true);

    // The process id of the running office helper, or -1 when none runs.
    pid_t office_pid() const;

  private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace leafpress
