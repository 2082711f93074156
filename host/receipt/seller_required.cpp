/*
 * Turns the check for a saved seller into a refusal: it asks needs_seller_setup and, only when
 * that holds, writes the reason to the caller's stream and returns true so that nothing is issued.
 */
#include "host/receipt/seller_required.h"

#include "host/receipt/receipt_settings.h"

namespace kestrune::receipt {

bool refuse_without_saved_seller(const std::filesystem::path& file, std::ostream& err) {
    if (!needs_seller_setup(file)) {
        return false;
    }
    using namespace setting_keys;
    err << "kestrune-receipt: no seller is set up yet, so no receipt was issued: run "
           "`kestrune-receipt --settings` to enter the seller's details, or set "
        << kSellerName << ", " << kSellerNumber << ", " << kSellerAddress << " and " << kSellerPhone
        << " in " << file.string() << std::endl;
    return true;
}

}  // namespace kestrune::receipt
