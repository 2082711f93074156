// What became of one receipt request, as the host tells the window on its "receipt_outcome"
// queue (the map and its keys: model/channels.h, ReceiptOutcome). The reason of a receipt not
// issued is the text its desktop notification gives (failure_text), never the journal's
// technical one.
#pragma once

#include "host/receipt/failure.h"
#include "host/receipt/issued_receipt.h"
#include "model/channels.h"

namespace kestrune::receipt {

// "已開立" with the receipt's number, buyer, total and PDF.
channels::ReceiptOutcome issued_outcome(const IssuedReceipt& receipt);

// "收據未開立" for `request`, which failed with a fault of `kind`: the buyer as sent ("" when the
// request holds no text under "買受人"), its total when its items can be read (else 0), and the
// reason for `kind`.
channels::ReceiptOutcome not_issued_outcome(const channels::ReceiptRequest& request,
                                            FailureKind kind);

}  // namespace kestrune::receipt
