// Why a receipt was not issued, in two voices: the journal keeps the technical reason (what() of
// the exception that ended the receipt), the operator is told in plain Traditional Chinese what
// happened and what to do (failure_text), chosen by the fault's kind (failure_kind_of), never
// carrying the technical reason.
//
// Two exceptions belong to receipts: RequestError, a request that cannot be read (thrown where
// the request is read), and ReceiptFailure, a receipt that could not be issued (thrown by the
// issuer with its kind set where it failed).
#pragma once

#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kestrune::receipt {

enum class FailureKind {
    request,              // the request cannot be read (a key, a number, the date)
    amount_too_long,      // a figure has too many digits to print readably in its cell
    template_missing,     // the template file is not there
    template_unreadable,  // the template cannot be opened or filled
    output_folder,        // the receipt files cannot be made or written in the output folder
    disk_full,            // ... because the disk (or the quota) is full
    conversion,           // the office could not make the PDF
    other,
};

// The error for a receipt request that cannot be read: a key missing, a value of the wrong type,
// lists that do not line up, a date that does not exist. what() names the key first, e.g.
// "\"數量\": item 3 is not a whole number (\"2.5\")", so the sender can find the fault.
class RequestError : public std::runtime_error {
  public:
    RequestError(std::string_view key, const std::string& problem)
        : std::runtime_error("\"" + std::string(key) + "\": " + problem), key_(key) {}

    // The key at fault (one of the thirteen, or an unknown key the request carried).
    const std::string& key() const { return key_; }

  private:
    std::string key_;
};

// A receipt that could not be issued; what() is the reason the journal records, kind() what the
// operator is told. A receipt whose figures the template's cells cannot hold readably
// (receipt_fills.h) fails with FailureKind::amount_too_long before any file of it is written.
class ReceiptFailure : public std::runtime_error {
  public:
    ReceiptFailure(FailureKind kind, const std::string& reason)
        : std::runtime_error(reason), kind_(kind) {}
    explicit ReceiptFailure(const std::string& reason)
        : ReceiptFailure(FailureKind::other, reason) {}

    FailureKind kind() const { return kind_; }

  private:
    FailureKind kind_;
};

// The kind of `failure`, an exception that ended a receipt, told by its type: a ReceiptFailure
// carries its own kind; RequestError and std::invalid_argument are the request's fault;
// UnprintableAmount (receipt_fills.h) a figure too long for its cell;
// leafpress::ConversionError the converter's; a std::filesystem::filesystem_error or a
// docweave::DocweaveError (once the template has been filled, the engine only writes files)
// the output folder's, or the disk's when the system said it is full; anything else `other`.
FailureKind failure_kind_of(const std::exception& failure);

// What the operator is told about a fault of `kind`: one or two sentences, UTF-8.
std::string failure_text(FailureKind kind);

}  // namespace kestrune::receipt
