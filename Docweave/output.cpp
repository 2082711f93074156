// Document::output: the open document as a Word file and, on request, as a PDF.
//
// Order: save -> convert -> remove, then the message. The file names are save_path + name +
// ".docx" / ".pdf", glued as plain text (save_path ends with its separator); a "C:/..." text is
// mapped to this machine's folder only where the file is written, while the message prints the
// text as glued. The save is atomic (the package layer writes beside the target and renames)
// and so is the converter's PDF, so a failure never leaves a half-written file; it does leave
// what earlier steps completed (a converter failure keeps the Word file even when `docx` is
// false, so the caller still has the document).
#include <filesystem>
#include <ostream>
#include <system_error>

#include <leafpress/leafpress.h>

#include "Docweave/document.h"
#include "Docweave/local_path.h"
#include "Docweave/package/error.h"

namespace docweave {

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
        if (!leafpress) {
            throw DocweaveError("output: the Document has no PDF converter (leafpress is empty)");
        }
        leafpress->convert(docx_file, local_path(output_pdf), true);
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

}  // namespace docweave
