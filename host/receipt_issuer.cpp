/*
 * Turns one receipt request into a Word file and a PDF, and journals how it went. issue() picks
 * the folder, records the request as received, then has write_receipt() read it, reserve the file
 * names and fill the template. A second entry under the same id tells whether the receipt was
 * issued or failed. document_ is kept between receipts and changed by each one, so calls must come
 * one at a time.
 */
#include "host/receipt_issuer.h"

#include <exception>

#include "Docweave/package/error.h"
#include "common/drive_path.h"
#include "host/journal.h"
#include "host/receipt_content.h"
#include "host/receipt_files.h"
#include "host/receipt_fills.h"
#include "host/request_json.h"

namespace kestrune::receipt {

namespace {

namespace fs = std::filesystem;

// The folder a request without a usable "存檔路徑" is journalled in.
constexpr const char* kDefaultOutputFolder = "C:/Kestrune/免用統一發票收據/";
// The name the template is registered under in the engine.
constexpr const char* kTemplateName = "免用統一發票收據";

docweave::SetOptions options_of(const TemplateFill& fill) {
    docweave::SetOptions options;
    options.new_font_name = kReceiptFont;
    options.new_font_name_Chinese = kReceiptFont;
    options.new_font_size = docweave::wordml::Length::pt(fill.font_size_pt);
    options.new_alignment = fill.alignment;
    if (fill.picture) {
        options.image_path = fill.picture->string();
        options.image_width = fill.picture_width_in;
        options.image_height = fill.picture_height_in;
        // The width and height are a box, not the final size: a square picture in the 1.95 by 0.95
        // inch stamp box comes out 0.95 by 0.95.
        options.image_fixed_ratio = true;
    }
    return options;
}

}  // namespace

ReceiptIssuer::ReceiptIssuer(ReceiptSettings settings, Warn warn)
    : settings_(std::move(settings)), warn_(std::move(warn)) {}

// The settings win over the request, and the request over the default. A request that names no
// usable folder still gets one here, because issue() journals it before its content is checked.
fs::path ReceiptIssuer::output_folder(const channels::ReceiptRequest& request) const {
    if (!settings_.output_folder.empty()) {
        return settings_.output_folder;
    }
    try {
        const std::string& named = request.get<std::string>("存檔路徑");
        if (!named.empty()) {
            const fs::path folder = map_drive_path(named);
            // "C:/Kestrune/免用統一發票收據/" names the folder itself: drop the trailing separator.
            return folder.has_filename() ? folder : folder.parent_path();
        }
    } catch (const std::exception&) {
        // Missing or not a text: the request fails when read; journal it in the default folder.
    }
    return map_drive_path(kDefaultOutputFolder).parent_path();
}

// A journal that cannot be written does not stop the receipt: the entry goes to the log instead.
// The replace handler keeps dump() from throwing on text that is not valid UTF-8.
void ReceiptIssuer::journal(const fs::path& folder, const nlohmann::ordered_json& entry) const {
    try {
        Journal(folder).append(entry);
    } catch (const std::exception& failure) {
        // The log then is the only record: put the whole entry there.
        warn_(std::string(failure.what()) + "; journal entry: " +
              entry.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
    }
}

IssuedReceipt ReceiptIssuer::issue(const channels::ReceiptRequest& request) {
    const fs::path folder = output_folder(request);
    const std::string id = new_request_id();
    journal(folder, {{"id", id}, {"event", "received"}, {"request", request_to_json(request)}});
    try {
        IssuedReceipt issued = write_receipt(request, folder);
        journal(folder, {{"id", id},
                         {"event", "issued"},
                         {"docx", issued.docx.string()},
                         {"pdf", issued.pdf.string()}});
        return issued;
    } catch (const std::exception& failure) {
        journal(folder, {{"id", id}, {"event", "failed"}, {"reason", failure.what()}});
        // Rethrown as one type with a kind, so callers need to catch only ReceiptFailure for what
        // goes wrong while writing.
        throw ReceiptFailure(failure_kind_of(failure), failure.what());
    }
}

IssuedReceipt ReceiptIssuer::write_receipt(const channels::ReceiptRequest& request,
                                           const fs::path& folder) {
    const ReceiptContent content = read_receipt_content(request);
    std::error_code error;
    // Comes before reserve(), so a missing template takes no file names. With the error_code
    // overload, a path that cannot be examined counts as missing instead of throwing a filesystem
    // error.
    if (!fs::is_regular_file(settings_.template_path, error)) {
        throw ReceiptFailure(
            FailureKind::template_missing,
            "the receipt template " + settings_.template_path.string() + " does not exist");
    }
    ReservedReceiptFiles files = ReservedReceiptFiles::reserve(folder, content.date, content.buyer);

    try {
        document_.set_word_version_path(kTemplateName, settings_.template_path.string());
        document_.run_version(kTemplateName, files.folder().string() + "/");
        document_.delete_();
        for (const TemplateFill& fill : receipt_fills(content, settings_)) {
            if (fill.picture && !fs::is_regular_file(*fill.picture, error)) {
                warn_("the stamp picture " + fill.picture->string() +
                      " is missing; the receipt is issued without it");
            }
            document_.set(fill.placeholder, fill.text, options_of(fill));
        }
        document_.execute_set();
    } catch (const docweave::DocweaveError& failure) {
        throw ReceiptFailure(FailureKind::template_unreadable, failure.what());
    }
    // Outside the try block, so a failure to write the files is not reported as an unreadable
    // template. keep() follows only once output() has returned.
    document_.output(files.base_name(), /*pdf=*/true, /*docx=*/true);
    files.keep();
    return {files.docx(), files.pdf()};
}

}  // namespace kestrune::receipt
