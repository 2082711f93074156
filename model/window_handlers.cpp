// The handlers of the output button, the date switch and the two stamp boxes.
#include <iostream>

#include "model/map_notation.h"
#include "model/receipt_request.h"
#include "model/receipt_window.h"

namespace kestrune::window {

namespace {

// Copies a toggle's value into an option flag: "on" sets it, "off" clears it, anything else
// (the boxes' initial value) leaves it as it is.
void copy_toggle(const panekit::ObservableText& toggle, OptionValue& flag) {
    if (toggle.get() == "on") {
        flag = true;
    }
    if (toggle.get() == "off") {
        flag = false;
    }
}

}  // namespace

void ReceiptWindow::switch_event_001() {
    copy_toggle(*switch_var_001, PP.parameters.at("顯示日期"));
}

void ReceiptWindow::checkbox_event_1() {
    copy_toggle(*check_var_1, PP.parameters.at("顯示免用統一發票章"));
}

void ReceiptWindow::checkbox_event_2() {
    copy_toggle(*check_var_2, PP.parameters.at("顯示負責人章"));
}

void ReceiptWindow::button_event_001() {
    const auto table = entry_table->get();
    channels::ReceiptRequest request = build_receipt_request(
        table, set_table->get("買受人"), set_table->get("統一編號"), PP.parameters);
    if (standalone()) {
        std::ostream& out = setup_.standalone_output ? *setup_.standalone_output : std::cout;
        out << channels::to_map_notation(request) << std::endl;
        return;
    }
    // While the host works on an earlier request the press is ignored.
    if (!channels::channel(*setup_.events, "get_receipt").is_set()) {
        channels::channel(*setup_.queues, "get_receipt").put(std::move(request));
    }
}

}  // namespace kestrune::window
