// The handlers of the output button, 新收據, the date switch and the two stamp boxes.
#include <QLineEdit>
#include <algorithm>
#include <iostream>

#include "common/uniform_number.h"
#include "model/issue_concerns.h"
#include "model/map_notation.h"
#include "model/outcome_line.h"
#include "model/receipt_request.h"
#include "model/receipt_window.h"
#include "model/window_settings.h"

namespace kestrune::window {

namespace {

// The outcome line's own texts.
constexpr const char* kIssuing = "收據開立中…";
constexpr const char* kSent = "已送出收據要求";  // the host sends no outcomes back
constexpr const char* kStillBusy = "上一張收據還在開立中，這次沒有送出";
constexpr const char* kCancelled = "收據未開立：已取消，畫面上的內容都還在";
constexpr const char* kWrittenOut = "收據要求已寫到標準輸出（視窗單獨執行，沒有開立收據）";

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

Question issue_question(const std::vector<IssueConcern>& concerns) {
    Question question;
    question.title = "開立收據前請確認";
    question.heading = "這張收據和畫面上的不完全一樣，或有地方要再看一次：";
    for (const IssueConcern& concern : concerns) {
        question.reasons << concern.text;
    }
    question.confirm = "仍要開立";
    return question;
}

}  // namespace

void ReceiptWindow::switch_event_001() {
    copy_toggle(*switch_var_001, PP.parameters.at("顯示日期"));
}

void ReceiptWindow::checkbox_event_1() {
    copy_toggle(*check_var_1, PP.parameters.at("顯示免用統一發票章"));
    remember_stamp_choice(*check_var_1, kExemptStampKey);
}

void ReceiptWindow::checkbox_event_2() {
    copy_toggle(*check_var_2, PP.parameters.at("顯示負責人章"));
    remember_stamp_choice(*check_var_2, kOwnerSealKey);
}

bool ReceiptWindow::host_busy() const {
    return !standalone() && channels::channel(*setup_.events, "get_receipt").is_set();
}

void ReceiptWindow::button_event_001() {
    settle_receipt_date();  // the date of this moment, unless the operator picked one
    // While the host works on an earlier request the press is ignored.
    if (host_busy()) {
        outcome_line->show_text(kStillBusy);
        return;
    }
    const auto table = entry_table->get();
    const QString buyer_number = set_table->get("統一編號");
    channels::ReceiptRequest request =
        build_receipt_request(table, set_table->get("買受人"), buyer_number, PP.parameters);
    const std::vector<IssueConcern> concerns = issue_concerns(
        {table, buyer_number, request, receipt_date(PP.parameters), setup_.today(), last_sent_});
    if (!concerns.empty()) {
        focus_first(concerns);
        if (!setup_.ask(app, issue_question(concerns))) {
            outcome_line->show_text(kCancelled);
            focus_first(concerns);
            return;
        }
    }
    hand_off(std::move(request));
}

void ReceiptWindow::hand_off(channels::ReceiptRequest request) {
    if (standalone()) {
        std::ostream& out = setup_.standalone_output ? *setup_.standalone_output : std::cout;
        out << channels::to_map_notation(request) << std::endl;
        last_sent_ = std::move(request);
        outcome_line->show_text(kWrittenOut);
        return;
    }
    if (host_busy()) {  // the host took up other work while the operator was asked
        outcome_line->show_text(kStillBusy);
        return;
    }
    channels::channel(*setup_.queues, "get_receipt").put(request);
    last_sent_ = std::move(request);
    const bool outcomes_come = setup_.queues->count("receipt_outcome") != 0;
    outcomes_awaited_ += outcomes_come ? 1 : 0;
    outcome_line->show_text(outcomes_come ? kIssuing : kSent);
}

void ReceiptWindow::focus_first(const std::vector<IssueConcern>& concerns) {
    for (const IssueConcern& concern : concerns) {
        if (concern.focus.isEmpty()) {
            continue;
        }
        if (auto* field = app->findChild<QLineEdit*>(concern.focus)) {
            field->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

void ReceiptWindow::new_receipt() {
    const auto table = entry_table->get();
    bool typed = !set_table->get("買受人").trimmed().isEmpty() ||
                 !set_table->get("統一編號").trimmed().isEmpty();
    for (std::size_t column = 0; column < 3 && column < table.size(); ++column) {
        for (const QString& cell : table[column]) {
            typed = typed || !cell.trimmed().isEmpty();
        }
    }
    const bool sent = last_sent_ && *last_sent_ == build_receipt_request(
                                                       table, set_table->get("買受人"),
                                                       set_table->get("統一編號"), PP.parameters);
    if (typed && !sent) {
        Question question;
        question.title = "新收據";
        question.heading = "畫面上的內容還沒有開立收據，清除後就不見了。要清除嗎？";
        question.confirm = "清除";
        if (!setup_.ask(app, question)) {
            return;
        }
    }
    std::vector<QWidget*> fields = entry_fields();
    for (QWidget* field : fields) {
        static_cast<QLineEdit*>(field)->clear();
    }
    last_sent_.reset();
    entry_table->update();
    fields.front()->setFocus(Qt::OtherFocusReason);
}

void ReceiptWindow::show_buyer_number_problem() {
    const QString number = set_table->get("統一編號");
    std::optional<std::string> problem;
    if (!number.trimmed().isEmpty()) {
        problem = uniform_number_problem(number.toStdString());
    }
    buyer_number_problem->setText(QString::fromStdString(problem.value_or("")));
    // The reason lies below the number, lower than the buyer panel reaches: while it shows, the
    // panel grows to hold it with the margin its fields have (the inset's), and shrinks back after.
    const QWidget* inset = panels[5];
    const int reach = inset->y() + buyer_number_problem->geometry().bottom() + 1 + inset->x();
    const int height = panels[1]->options().height;
    panels[1]->setMinimumHeight(problem ? std::max(height, reach) : height);
}

}  // namespace kestrune::window
