// Issues receipts: one receipt request in, the receipt as .docx and .pdf in the output folder.
//
// For each request, in this order, while holding the output folder (receipt_folder.h; the first
// time this issuer holds a folder it also puts right what killed issuers left there): the
// request is read and checked; the next file names are chosen; the journal records the request
// and those names ("received"); the template is filled with Docweave and written as .docx, and
// the PDF made from it, both under temporary names beside their final ones; both files are
// flushed and take their final names together; the journal records the outcome ("issued" with the
// two paths, or "failed" with the reason). A failed receipt leaves no file behind but its
// journal lines, and a receipt is never seen under its final names before it is complete.
//
// The output folder is the settings' output folder when one is set, else the request's
// "存檔路徑" mapped with kestrune::map_drive_path ("C:/../x", which climbs above the drive, is
// refused); it is created when missing. The running number is chosen across the seller's receipt
// folders (book_folders.h), and a folder receipts go to for the first time is added to the known
// folders of the settings file, when the issuer was given one.
//
// One issuer keeps one Docweave Document, and with it one warm converter, for all its receipts:
// only the first receipt pays for starting the office. Thread rule: one caller at a time (the
// receipt worker's thread, or the program's main thread without a window).
#pragma once

#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "Docweave/document.h"
#include "host/platform/log_stream.h"
#include "host/receipt/failure.h"
#include "host/receipt/issued_receipt.h"
#include "host/receipt/receipt_content.h"
#include "host/receipt/receipt_settings.h"
#include "model/request_model.h"

namespace kestrune::receipt {

class ReceiptIssuer {
  public:
    // `warn` receives what is worth telling but does not stop a receipt (a stamp picture that has
    // gone missing, a journal that cannot be written), and each line the Docweave engine writes
    // (its message sink, such as a picture it could not place), so nothing reaches stdout.
    // `settings_file`: where the folders receipts go to are remembered (remember_known_folder);
    // empty: nowhere.
    ReceiptIssuer(ReceiptSettings settings, Warn warn, std::filesystem::path settings_file = {});
    ReceiptIssuer(const ReceiptIssuer&) = delete;
    ReceiptIssuer& operator=(const ReceiptIssuer&) = delete;

    // Issues the receipt of `read` (see above; a request as sent is read on the way,
    // receipt_content.h) and returns its two files. Throws ReceiptFailure with the reason when the
    // request is malformed (RequestError's text, naming the key), the template cannot be opened,
    // a figure does not fit its cell, or the files cannot be written or converted. `reissue_of`,
    // when not empty, is the id of the journalled request this one issues again (its "received"
    // line says so). `while_held`, when given, runs once the output folder is held and before
    // anything of the request is journalled: a reissue checks there that no other program issued
    // the same content meanwhile. What it throws passes to the caller unchanged, with nothing
    // written.
    IssuedReceipt issue(const ReadRequest& read, const std::string& reissue_of = {},
                        const std::function<void()>& while_held = {});

    const ReceiptSettings& settings() const { return settings_; }

  private:
    // The folder the request's receipt goes to. Throws RequestError when "存檔路徑" names a
    // folder above its drive.
    std::filesystem::path output_folder(const ReadRequest& read) const;
    // Fails when the request could not be read; names the files, journals `received` with their
    // names (and sets it to null: journalled), and writes and commits the files.
    IssuedReceipt write_receipt(const ReadRequest& read, const std::filesystem::path& folder,
                                nlohmann::ordered_json& received);
    void journal(const std::filesystem::path& folder, const nlohmann::ordered_json& entry) const;
    // Adds `folder` to the settings' known folders (and the settings file's) when it is new.
    void remember(const std::filesystem::path& folder);

    ReceiptSettings settings_;
    std::filesystem::path settings_file_;
    Warn warn_;
    LogStream engine_messages_;  // to warn_; declared before document_, which writes to it
    docweave::Docweave::Document document_;
    std::set<std::filesystem::path> recovered_;  // folders put right by this issuer
};

// The folder whose journal the receipt book reads: the settings' output folder when one is set,
// else the folder the window's requests name ("C:/Kestrune/免用統一發票收據/", mapped).
std::filesystem::path receipt_book_folder(const ReceiptSettings& settings);

}  // namespace kestrune::receipt
