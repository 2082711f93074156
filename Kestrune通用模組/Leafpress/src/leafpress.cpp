#include "leafpress/leafpress.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string_view>

#include "common/pending_file.h"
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

bool service_switched_off() {
    const char* setting = std::getenv("LEAFPRESS_SERVICE");
    return setting != nullptr && std::string_view(setting) == "off";
}

}  // namespace

class Leafpress::Impl {
  public:
    explicit Impl(Options options) : options_(std::move(options)), service_(options_) {}

    void convert(const fs::path& input_docx, const fs::path& output_pdf, bool keep_active) {
        std::lock_guard lock(mutex_);
        try {
            const fs::path input = fs::absolute(input_docx);
            const fs::path output = fs::absolute(output_pdf);
            check_one_line(input, "input");
            check_one_line(output, "output");
            check_word_package(input);
            if (fs::is_directory(output)) {
                throw std::runtime_error("the output path is a folder");
            }
            if (!fs::is_directory(output.parent_path())) {
                throw std::runtime_error("the output folder " + output.parent_path().string() +
                                         " does not exist");
            }
            const bool shared = options_.shared_service && !service_switched_off();
            if (!shared || !convert_through_service(input, output, keep_active)) {
                kestrune::PendingFile pdf(output);
                convert_with_office(input, pdf.descriptor());
                check_is_pdf(pdf.descriptor());
                pdf.commit();
            }
        } catch (const std::exception& error) {
            finish(keep_active);
            throw ConversionError("Leafpress: cannot convert \"" + input_docx.string() +
                                  "\" to \"" + output_pdf.string() + "\": " + error.what());
        }
        finish(keep_active);
    }

    pid_t office_pid() {
        std::lock_guard lock(mutex_);
        return office_ && office_->running() ? office_->pid() : -1;
    }

  private:
    // True when the service made the PDF. False when it could not (no service, or it failed):
    // the caller then converts by itself, into a fresh temporary file (this one, which a
    // service that gave up late might still write, is removed). Throws the office's verdict on
    // the document.
    bool convert_through_service(const fs::path& input, const fs::path& output, bool keep_active) {
        kestrune::PendingFile pdf(output);
        const ServiceAnswer answer = service_.convert(input, pdf.descriptor());
        if (!keep_active) {
            service_.disconnect();
        }
        switch (answer.outcome) {
            case ServiceOutcome::converted:
                if (!is_pdf(pdf.descriptor())) {
                    return false;
                }
                pdf.commit();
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

pid_t Leafpress::office_pid() const {
    return impl_->office_pid();
}

}  // namespace leafpress
