// Document::output: the open document as a Word file and, on request, as a PDF; and its two
// steps for a caller that names and commits its files itself (word_file_bytes, convert_to_pdf).
//
// Order: save -> convert -> remove, then the message. The file names are save_path + name +
// ".docx" / ".pdf", glued as plain text (save_path ends with its separator); a "C:/..." text is
// mapped to this machine's folder only where the file is written, while the message prints the
// text as glued. The save is atomic (the package layer writes beside the target and renames)
// and so is the converter's PDF (Leafpress's own pending file), so a failure never leaves a
// half-written file; it does leave
// what earlier steps completed (a converter failure keeps the Word file even when `docx` is
// false, so the caller still has the document).
//
// The office is given a cleaned copy (office_copy.h) unless the caller trusts its documents:
// a template from outside may link pictures, fields or frames to local files and addresses.
#include <filesystem>
#include <optional>
#include <ostream>
#include <string_view>
#include <system_error>
#include <vector>

#include <leafpress/leafpress.h>

#include "Docweave/document.h"
#include "Docweave/local_path.h"
#include "Docweave/office_copy.h"
#include "Docweave/package/error.h"
#include "Docweave/package/package.h"
#include "common/pending_file.h"

namespace docweave {
namespace {

constexpr std::string_view kLeftOut = "PDF: left out of the office's copy: ";

// The file the office is given for `docx`: with `clean`, a cleaned copy beside it under a
// hidden temporary name (removed when this goes; never committed), unless nothing needed
// cleaning; else `docx` itself. Each thing left out is one line on `messages`.
class OfficeInput {
  public:
    OfficeInput(const std::filesystem::path& docx, bool clean, std::ostream& messages)
        : docx_(docx) {
        if (!clean) {
            return;
        }
        Package package = Package::open(docx);
        const std::vector<std::string> removed = strip_for_office(package);
        if (removed.empty()) {
            return;
        }
        for (const std::string& line : removed) {
            messages << kLeftOut << line << std::endl;
        }
        try {
            copy_.emplace(docx);
            copy_->write(package.archive_bytes());
        } catch (const std::system_error& error) {
            throw DocweaveError("output: cannot write the copy for the PDF converter: " +
                                std::string(error.what()));
        }
    }

    const std::filesystem::path& path() const { return copy_ ? copy_->path() : docx_; }

  private:
    std::filesystem::path docx_;
    std::optional<kestrune::PendingFile> copy_;
};

}  // namespace

void Docweave::Document::output(const std::string& name, bool pdf, bool docx) {
    this->name = name;
    auto& document = open_document("output");
    if (!save_path) {
        throw DocweaveError(
            "output: no output folder is set; open a template with run_version "
            "first");
    }

    const std::string base = *save_path + name;
    const std::string input_docx = base + ".docx";
    const std::string output_pdf = base + ".pdf";
    const auto docx_file = local_path(input_docx);

    document.save(docx_file);
    if (pdf) {
        convert_to_pdf(docx_file, local_path(output_pdf));
    }
    if (!docx) {
        std::error_code error;
        if (!std::filesystem::remove(docx_file, error)) {
            throw DocweaveError("output: could not remove the Word file " + docx_file.string() +
                                ": " + (error ? error.message() : "it is no longer there"));
        }
    }
    *messages_ << "[完成！] " << output_pdf << std::endl;
}

std::string Docweave::Document::word_file_bytes() {
    return open_document("word_file_bytes").archive_bytes();
}

leafpress::Leafpress& Docweave::Document::converter() {
    if (!leafpress) {
        throw DocweaveError("output: the Document has no PDF converter (leafpress is empty)");
    }
    return *leafpress;
}

void Docweave::Document::convert_to_pdf(const std::filesystem::path& docx,
                                        const std::filesystem::path& pdf) {
    leafpress::Leafpress& office = converter();
    office.convert(OfficeInput(docx, clean_pdf_copy, *messages_).path(), pdf, /*keep_active=*/true);
}

void Docweave::Document::convert_to_pdf(const std::filesystem::path& docx, int pdf) {
    leafpress::Leafpress& office = converter();
    office.convert_into(OfficeInput(docx, clean_pdf_copy, *messages_).path(), pdf,
                        /*keep_active=*/true);
}

}  // namespace docweave
