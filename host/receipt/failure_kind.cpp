/*
 * Sorts a caught exception into a FailureKind by a chain of dynamic_casts, first match winning.
 * ReceiptFailure comes first because it already carries the kind set where the receipt failed;
 * what no test matches ends as `other`.
 */
#include "host/receipt/failure.h"

#include <cerrno>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "Docweave/package/error.h"
#include "host/receipt/receipt_fills.h"
#include "leafpress/leafpress.h"

namespace kestrune::receipt {

namespace {

bool disk_full(const std::error_code& code) {
    // ENOSPC and EDQUOT are errno numbers, so the same value in another category would mean
    // something else and is not compared.
    const bool errno_value =
        code.category() == std::generic_category() || code.category() == std::system_category();
    return errno_value && (code.value() == ENOSPC || code.value() == EDQUOT);
}

}  // namespace

FailureKind failure_kind_of(const std::exception& failure) {
    if (const auto* receipt = dynamic_cast<const ReceiptFailure*>(&failure)) {
        return receipt->kind();
    }
    if (dynamic_cast<const RequestError*>(&failure) != nullptr ||
        dynamic_cast<const std::invalid_argument*>(&failure) != nullptr) {
        return FailureKind::request;
    }
    if (dynamic_cast<const UnprintableAmount*>(&failure) != nullptr) {
        return FailureKind::amount_too_long;
    }
    if (dynamic_cast<const leafpress::ConversionError*>(&failure) != nullptr) {
        return FailureKind::conversion;
    }
    // Also catches std::filesystem::filesystem_error, which derives from std::system_error: ENOSPC
    // gives disk_full, EACCES gives output_folder.
    if (const auto* system = dynamic_cast<const std::system_error*>(&failure)) {
        return disk_full(system->code()) ? FailureKind::disk_full : FailureKind::output_folder;
    }
    if (dynamic_cast<const docweave::DocweaveError*>(&failure) != nullptr) {
        return FailureKind::output_folder;
    }
    return FailureKind::other;
}

}  // namespace kestrune::receipt
