// The refresh `aa`: total, busy caption, receipt date, outcomes, amounts, re-arm; every 500 ms.
#include <QLabel>
#include <algorithm>

#include "model/issue_concerns.h"
#include "model/outcome_line.h"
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
        settle_receipt_date();
    } catch (const std::exception&) {
        // No date this pass; the options keep theirs.
    }
    try {
        take_outcomes();
    } catch (const std::exception&) {
        // The outcomes wait on their queue for the next pass.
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

void ReceiptWindow::settle_receipt_date() {
    if (date_picked_) {
        copy_picker_date();
    } else {
        const QDate today = setup_.today();
        PP.parameters.at("年") = static_cast<long long>(today.year());
        PP.parameters.at("月") = static_cast<long long>(today.month());
        PP.parameters.at("日") = static_cast<long long>(today.day());
    }
    const QDate date = receipt_date(PP.parameters);
    QString text = "收據日期 " + (date.isValid() ? roc_date_text(date) : QString("不明"));
    if (PP.parameters.at("顯示日期") == OptionValue(false)) {
        text += "（不印在收據上）";
    }
    receipt_date_label->setText(text);
}

void ReceiptWindow::take_outcomes() {
    if (standalone()) {
        return;
    }
    const auto found = setup_.queues->find("receipt_outcome");
    if (found == setup_.queues->end() || !found->second) {
        return;  // a host that sends no outcomes
    }
    std::optional<channels::ReceiptOutcome> newest;
    while (auto message = found->second->try_get()) {
        if (*message) {
            newest = std::move(**message);
            outcomes_awaited_ = std::max(0, outcomes_awaited_ - 1);
        }
    }
    if (!newest) {
        return;
    }
    outcome_line->show_outcome(*newest);
    const auto* result = std::get_if<std::string>(&newest->at("結果"));
    if (result && *result != channels::kOutcomeIssued && outcomes_awaited_ == 0) {
        last_sent_.reset();  // nothing was issued: sending the same again is no duplicate
    }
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
