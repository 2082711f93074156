#include "leafpress/leafpress.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string_view>

#include "common/pending_file.h"
#include "descriptor_copy.h"
#include "helper_location.h"
#include "message_socket.h"
#include "office_process.h"
#include "service_client.h"
#include "word_package.h"

namespace leafpress {
namespace fs = std::filesystem;

namespace {

// The helper reads one path per line.
void check_one_line(const fs::path& path, const char* role) {
    if (path.native().find_first_of("\n\r") != std::string::npos) {
        throw std::runtime_error(std::string("the ") + role + " path contains a line break");
    }
}

// Whether the file open at `fd` starts like a PDF.
bool is_pdf(int fd) {
    char magic[5] = {};
    return ::pread(fd, magic, sizeof magic, 0) == static_cast<ssize_t>(sizeof magic) &&
           std::string_view(magic, sizeof magic) == "%PDF-";
}

void check_is_pdf(int fd) {
    if (!is_pdf(fd)) {
        throw std::runtime_error("the office reported success but wrote no PDF");
    }
}

// A caller's PDF file must be a regular file open for reading and writing: it is written from
// its start and read back to check that it holds a PDF.
void check_output_descriptor(int fd) {
    struct stat status {};
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fstat(fd, &status) != 0) {
        throw std::runtime_error("the PDF's file descriptor is not open: " +
                                 std::string(std::strerror(errno)));
    }
    if (!S_ISREG(status.st_mode) || (flags & O_ACCMODE) != O_RDWR) {
        throw std::runtime_error(
            "the PDF's file is not a regular file open for reading and writing");
    }
}

std::string quoted(const fs::path& path) {
    return "\"" + path.string() + "\"";
}

// The file open at `fd` as a message names it: its path when the system tells, else its number.
std::string descriptor_name(int fd) {
    std::error_code error;
    const fs::path path = fs::read_symlink("/proc/self/fd/" + std::to_string(fd), error);
    return error ? "descriptor " + std::to_string(fd) : quoted(path);
}

bool service_switched_off() {
    const char* setting = std::getenv("LEAFPRESS_SERVICE");
    return setting != nullptr && std::string_view(setting) == "off";
}

}  // namespace

class Leafpress::Impl {
  public:
    explicit Impl(Options options) : options_(std::move(options)), service_(options_) {}

    // The path's PDF is this converter's own pending file, committed once the PDF is in it.
    void convert(const fs::path& input_docx, const fs::path& output_pdf, bool keep_active) {
        run(input_docx, quoted(output_pdf), keep_active, [&](const fs::path& input) {
            const fs::path output = fs::absolute(output_pdf);
            check_one_line(output, "output");
            if (fs::is_directory(output)) {
                throw std::runtime_error("the output path is a folder");
            }
            if (!fs::is_directory(output.parent_path())) {
                throw std::runtime_error("the output folder " + output.parent_path().string() +
                                         " does not exist");
            }
            kestrune::PendingFile pdf(output);
            convert_checked(input, pdf.descriptor(), keep_active);
            pdf.commit();
        });
    }

    void convert_into(const fs::path& input_docx, int output_pdf, bool keep_active) {
        run(input_docx, descriptor_name(output_pdf), keep_active, [&](const fs::path& input) {
            check_output_descriptor(output_pdf);
            convert_checked(input, output_pdf, keep_active);
        });
    }

    pid_t office_pid() {
        std::lock_guard lock(mutex_);
        return office_ && office_->running() ? office_->pid() : -1;
    }

  private:
    // What both conversions share: one call at a time, the input checked, every failure a
    // ConversionError naming the input and `output` (as the message shows it), and the office
    // let go or kept as the caller asked, also after a failure.
    template <class Convert>
    void run(const fs::path& input_docx, const std::string& output, bool keep_active,
             Convert&& convert) {
        std::lock_guard lock(mutex_);
        try {
            const fs::path input = fs::absolute(input_docx);
            check_one_line(input, "input");
            check_word_package(input);
            convert(input);
        } catch (const std::exception& error) {
            finish(keep_active);
            throw ConversionError("Leafpress: cannot convert \"" + input_docx.string() + "\" to " +
                                  output + ": " + error.what());
        }
        finish(keep_active);
    }

    // Converts the checked `input` into `output` through the service, else with this
    // converter's own office, which writes into `output` itself.
    void convert_checked(const fs::path& input, int output, bool keep_active) {
        const bool shared = options_.shared_service && !service_switched_off();
        if (!shared || !convert_through_service(input, output, keep_active)) {
            convert_with_office(input, output);
            check_is_pdf(output);
        }
    }

    // True when the service made the PDF, now in `output`. False when it could not (no service,
    // or it failed): the caller then converts by itself. The service's office writes into a
    // private anonymous file, copied into `output` only once the service says the PDF is
    // complete, so an office of the service's that goes on after this call gave up never writes
    // into `output` (leafpress.h, "No late writes"). Throws the office's verdict on the document.
    bool convert_through_service(const fs::path& input, int output, bool keep_active) {
        const Descriptor pdf(::memfd_create("leafpress-pdf", MFD_CLOEXEC));
        if (!pdf) {
            return false;  // no memory for it now: the own office writes `output` directly
        }
        const ServiceAnswer answer = service_.convert(input, pdf.get());
        if (!keep_active) {
            service_.disconnect();
        }
        switch (answer.outcome) {
            case ServiceOutcome::converted:
                if (!is_pdf(pdf.get())) {
                    return false;
                }
                if (const CopyFailure failure = copy_contents(pdf.get(), output)) {
                    throw std::runtime_error(std::string(failure.side == CopyFailure::Side::reading
                                                             ? "cannot read the service's PDF: "
                                                             : "cannot write the PDF's file: ") +
                                             std::strerror(failure.error));
                }
                return true;
            case ServiceOutcome::refused:
                throw std::runtime_error(answer.reason);
            case ServiceOutcome::unavailable:
                break;
        }
        return false;
    }

    // An office that ended while idle (killed, out of memory) is only noticed when a request
    // finds it gone before taking it; such a request is given to a fresh office, once.
    void convert_with_office(const fs::path& input, int output) {
        // The office is handed the document's descriptor: it reads no path of the caller's.
        const Descriptor document(::open(input.c_str(), O_RDONLY | O_CLOEXEC));
        if (!document) {
            throw std::runtime_error("cannot read " + input.string() + ": " + std::strerror(errno));
        }
        for (int attempt = 1;; ++attempt) {
            OfficeProcess& process = office();
            if (process.convert(document.get(), output, options_.conversion_timeout,
                                options_.on_request_sent)) {
                return;
            }
            if (attempt == 2) {
                throw std::runtime_error("the office ended twice before taking the request (" +
                                         process.ended() + ")");
            }
        }
    }

    // The running office; a new one when there is none or the last one died.
    OfficeProcess& office() {
        if (!office_ || !office_->running()) {
            office_.reset();
            const fs::path helper = options_.helper.empty()
                                        ? find_internal_program("leafpress-office")
                                        : options_.helper;
            office_.emplace(helper, options_.startup_timeout);
            conversions_ = 0;
        }
        return *office_;
    }

    // Ends the office when the caller is done with it, or when it has served its share.
    void finish(bool keep_active) {
        if (!office_) {
            return;
        }
        const bool worn = ++conversions_ >= options_.conversions_per_office ||
                          office_->resident_bytes() > options_.office_memory_ceiling;
        if (!keep_active || worn) {
            office_.reset();
        }
    }

    Options options_;
    ServiceClient service_;
    std::mutex mutex_;
    std::optional<OfficeProcess> office_;
    std::size_t conversions_ = 0;  // by the running office
};

Leafpress::Leafpress(Options options) : impl_(std::make_unique<Impl>(std::move(options))) {}
Leafpress::~Leafpress() = default;
Leafpress::Leafpress(Leafpress&&) noexcept = default;
Leafpress& Leafpress::operator=(Leafpress&&) noexcept = default;

void Leafpress::convert(const fs::path& input_docx, const fs::path& output_pdf, bool keep_active) {
    impl_->convert(input_docx, output_pdf, keep_active);
}

void Leafpress::convert_into(const fs::path& input_docx, int output_pdf, bool keep_active) {
    impl_->convert_into(input_docx, output_pdf, keep_active);
}

pid_t Leafpress::office_pid() const {
    return impl_->office_pid();
}

}  // namespace leafpress
