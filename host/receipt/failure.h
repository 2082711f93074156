// What kind of fault stopped a receipt: what the operator is told in plain words
// (host/receipt/failure_text.h), while the journal keeps the technical reason.
#pragma once

#include <exception>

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

// The kind of `failure`, an exception that ended a receipt, told by its type: a ReceiptFailure
// carries its own kind; RequestError and std::invalid_argument are the request's fault;
// UnprintableAmount (receipt_fills.h) a figure too long for its cell;
// leafpress::ConversionError the converter's; a std::filesystem::filesystem_error or a
// docweave::DocweaveError (once the template has been filled, the engine only writes files)
// the output folder's, or the disk's when the system said it is full; anything else `other`.
FailureKind failure_kind_of(const std::exception& failure);

}  // namespace kestrune::receipt
