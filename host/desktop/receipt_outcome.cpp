/*
 * Builds the outcome map for an issued and for a failed receipt through one helper, so both carry
 * the same six keys and a reader need not know the case before looking one up.
 */
#include "host/desktop/receipt_outcome.h"

#include <exception>
#include <string>

#include "host/receipt/failure.h"
#include "host/receipt/receipt_content.h"

namespace kestrune::receipt {

namespace {

channels::ReceiptOutcome outcome(const char* result, std::string number, std::string buyer,
                                 const mpz_class& total, std::string pdf, std::string reason) {
    channels::ReceiptOutcome made;
    made.set("結果", std::string(result));
    made.set("收據號碼", std::move(number));
    made.set("買受人", std::move(buyer));
    // Sent as decimal text, so a total too large for a machine integer keeps all its digits.
    made.set("總額", channels::WholeNumber{total.get_str()});
    made.set("PDF", std::move(pdf));
    made.set("原因", std::move(reason));
    return made;
}

}  // namespace

channels::ReceiptOutcome issued_outcome(const IssuedReceipt& receipt) {
    return outcome(channels::kOutcomeIssued, receipt.number, receipt.buyer, receipt.total,
                   receipt.pdf.string(), "");
}

channels::ReceiptOutcome not_issued_outcome(const channels::ReceiptRequest& request,
                                            FailureKind kind) {
    std::string buyer;
    try {
        buyer = request.get<std::string>("買受人");
    } catch (const std::exception&) {
        // Missing or not a text: the request's failure says so.
    }
    mpz_class total = 0;
    // Buyer and total are read in separate tries, so a request with unreadable items still names
    // its buyer. The total is assigned only after the whole read succeeds; a throw leaves 0.
    try {
        total = read_receipt_content(request).total;
    } catch (const std::exception&) {
        // The items cannot be read (that may be why it failed): no total to tell.
    }
    return outcome(channels::kOutcomeNotIssued, "", std::move(buyer), total, "",
                   failure_text(kind));
}

}  // namespace kestrune::receipt
