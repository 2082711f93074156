#include "host/receipt/receipt_issuer.h"

#include <sys/stat.h>

#include <exception>
#include <optional>

#include "Docweave/package/error.h"
#include "common/drive_path.h"
#include "common/file_kind.h"
#include "common/pending_file.h"
#include "common/utf8.h"
#include "host/platform/pause_points.h"
#include "host/receipt/book_folders.h"
#include "host/receipt/failure.h"
#include "host/receipt/journal.h"
#include "host/receipt/receipt_content.h"
#include "host/receipt/receipt_files.h"
#include "host/receipt/receipt_fills.h"
#include "host/receipt/receipt_folder.h"
#include "host/receipt/template_cells.h"

namespace kestrune::receipt {

namespace {

namespace fs = std::filesystem;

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
        options.image_fixed_ratio = true;
    }
    return options;
}

// Throws template_missing unless `path` is a regular file (through links): a FIFO, a device or a
// folder is named for what it is, so the operator is not sent looking for a missing file.
void require_template_file(const fs::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        throw ReceiptFailure(FailureKind::template_missing,
                             "the receipt template " + path.string() + " does not exist");
    }
    if (!S_ISREG(info.st_mode)) {
        throw ReceiptFailure(FailureKind::template_missing,
                             "the receipt template " + path.string() + " is " +
                                 file_kind(info.st_mode) + ", not a regular file");
    }
}

}  // namespace

ReceiptIssuer::ReceiptIssuer(ReceiptSettings settings, Warn warn, fs::path settings_file)
    : settings_(std::move(settings)),
      settings_file_(std::move(settings_file)),
      warn_(std::move(warn)),
      engine_messages_([this](const std::string& line) { warn_(line); }),
      document_(engine_messages_) {}

fs::path ReceiptIssuer::output_folder(const ReadRequest& read) const {
    if (!settings_.output_folder.empty()) {
        return settings_.output_folder;
    }
    if (read.output_folder.empty()) {
        // Missing, not a text or empty: the request fails; journal it in the default folder.
        return folder_named(channels::kDefaultOutputFolder);
    }
    try {
        return folder_named(read.output_folder);
    } catch (const std::invalid_argument& error) {
        throw RequestError("存檔路徑", error.what());
    }
}

void ReceiptIssuer::journal(const fs::path& folder, const nlohmann::ordered_json& entry) const {
    try {
        Journal(folder).append(entry);
    } catch (const std::exception& failure) {
        // The log then is the only record: put the whole entry there.
        warn_(std::string(failure.what()) + "; journal entry: " +
              entry.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
    }
}

void ReceiptIssuer::remember(const fs::path& folder) {
    const fs::path key = folder_key(folder);
    for (const fs::path& known : settings_.known_folders) {
        if (folder_key(known) == key) {
            return;
        }
    }
    // Kept in memory even when the file cannot be written: the warning says so once.
    settings_.known_folders.push_back(key);
    if (!settings_file_.empty()) {
        remember_known_folder(settings_file_, key, warn_);
    }
}

IssuedReceipt ReceiptIssuer::issue(const ReadRequest& read, const std::string& reissue_of,
                                   const std::function<void()>& while_held) {
    std::optional<std::string> folder_fault;
    fs::path folder;
    try {
        folder = output_folder(read);
    } catch (const RequestError& fault) {
        folder = folder_named(channels::kDefaultOutputFolder);
        folder_fault = fault.what();
    }

    std::optional<ReceiptFolder> held;
    try {
        held.emplace(folder);
        if (recovered_.insert(folder).second) {
            held->recover(warn_);
        }
        remember(folder);
    } catch (const std::exception& failure) {
        // The receipt below fails too, and its journal lines go to the log.
        warn_(failure.what());
    }
    if (while_held) {
        while_held();
    }

    const std::string id = new_request_id();
    nlohmann::ordered_json received = {
        {"id", id}, {"event", "received"}, {"request", read.as_sent}};
    if (!reissue_of.empty()) {
        received["reissue_of"] = reissue_of;
    }
    try {
        if (folder_fault) {
            throw ReceiptFailure(FailureKind::request, *folder_fault);
        }
        IssuedReceipt issued = write_receipt(read, folder, received);
        issued.id = id;
        journal(folder, {{"id", id},
                         {"event", "issued"},
                         {"docx", issued.docx.string()},
                         {"pdf", issued.pdf.string()}});
        return issued;
    } catch (const std::exception& failure) {
        if (!received.is_null()) {
            journal(folder, received);
        }
        journal(folder, {{"id", id}, {"event", "failed"}, {"reason", failure.what()}});
        throw ReceiptFailure(failure_kind_of(failure), failure.what());
    }
}

IssuedReceipt ReceiptIssuer::write_receipt(const ReadRequest& read, const fs::path& folder,
                                           nlohmann::ordered_json& received) {
    if (!read.content) {
        throw ReceiptFailure(FailureKind::request, read.fault);
    }
    const ReceiptContent& content = *read.content;
    require_template_file(settings_.template_path);
    const ReceiptFiles files =
        next_receipt_files(folder, content.date, content.buyer, book_folders(settings_));
    received["docx"] = files.docx().string();
    received["pdf"] = files.pdf().string();
    journal(folder, received);
    received = nullptr;
    pause_point("received");

    try {
        document_.set_word_version_path(kTemplateName, settings_.template_path.string());
        document_.open_version(kTemplateName);
        document_.delete_();
        for (const TemplateFill& fill :
             receipt_fills(content, settings_, files.number, template_cells(document_))) {
            std::error_code error;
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

    // The two files take their final names together, here, and only here: Docweave gives the
    // Word file's bytes and the converter fills the PDF's pending file through its descriptor.
    // A conversion that fails leaves that file unnamed, removed with `pdf`; nothing writes into
    // it once the conversion has returned (Leafpress::convert_into), so the committed PDF is the
    // one converted.
    PendingFile docx(files.docx());
    PendingFile pdf(files.pdf());
    docx.write(document_.word_file_bytes());
    pause_point("docx");
    document_.convert_to_pdf(docx.path(), pdf.descriptor());
    pause_point("pdf");
    PendingFile::commit_all({&docx, &pdf}, Existing::refuse);
    pause_point("committed");
    return {{}, files.docx(), files.pdf(), files.number, encode_utf8(content.buyer), content.total};
}

}  // namespace kestrune::receipt
