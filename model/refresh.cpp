// The refresh `aa`: total, busy caption, date copy, amounts, re-arm; every 500 ms.
#include "model/receipt_request.h"
#include "model/receipt_window.h"

namespace kestrune::window {

void ReceiptWindow::refresh_pass() {
    try {
        mylabel_time_text->set(total_status_text(entry_table->get()));
    } catch (const std::exception&) {
        mylabel_time_text->set("金額輸入錯誤");
    }
    try {
        busy_display_step();
    } catch (const std::exception&) {
        // The caption keeps its text this pass; the next pass tries again.
    }
    try {
        copy_picker_date();
    } catch (const std::exception&) {
        // No date this pass; the options keep theirs.
    }
    // A failure in the last two steps leaves the pass before re-arming: the refresh stops.
    entry_table->update();
    refresh_timer->start(500);
}

void ReceiptWindow::busy_display_step() {
    if (standalone()) {
        return;  // no host, no busy state
    }
    const QString name = "輸出單據";
    panekit::ButtonOptions caption;
    if (channels::channel(*setup_.events, "get_receipt").is_set()) {
        caption.text = next_busy_caption(set_button.cget(name, "text").toString());
    } else {
        caption.text = name;
    }
    set_button.configure(name, caption);
}

void ReceiptWindow::copy_picker_date() {
    panekit::CTkCalendar* calendar = latest_calendar();
    if (calendar == nullptr) {
        return;  // never opened: the options keep their date
    }
    const auto day = calendar->get_day();
    for (const char* key : {"年", "月", "日"}) {
        PP.parameters.at(key) = static_cast<long long>(day.at(key));
    }
}

}  // namespace kestrune::window
