/*
 * Shows a request's content in input fields and turns what the operator leaves there into a
 * corrected request. The constructor converts the request, builds the widgets and fills in the
 * amounts once; from then on the widgets hold the content, and each edit of an item cell
 * recomputes the amounts. Pressing 開立 reads all fields back and runs corrected_request, which
 * yields either a fault to show or the request to keep. One index ties the item lines together: a
 * position in lines_ is the same position in the content's items and in EditProblem::line.
 */
#include "host/book/reissue_editor.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <iterator>

#include "host/book/receipt_book_model.h"
#include "host/receipt/receipt_content.h"

namespace kestrune::receipt {

namespace {

// The first day a receipt may carry: 民國元年 (read_receipt_content refuses earlier ones).
const QDate kFirstReceiptDay(1912, 1, 1);

// Made empty and without a parent; the layout it is added to hands it to the dialog. It takes up
// text only when there is a fault to tell.
QLabel* problem_label(const char* name) {
    auto* label = new QLabel;
    label->setObjectName(name);
    label->setWordWrap(true);
    label->setStyleSheet("color: #ff7b72;");
    return label;
}

// A caption for `field`: what the eye reads beside it, and what a screen reader says for it.
QLabel* caption_for(QWidget* field, const QString& text) {
    auto* caption = new QLabel(text);
    caption->setBuddy(field);
    field->setAccessibleName(text);
    return caption;
}

}  // namespace

ReissueEditor::ReissueEditor(channels::ReceiptRequest original, const QString& number,
                             QWidget* parent)
    : QDialog(parent), original_(std::move(original)) {
    setObjectName("reissue_editor");
    setWindowTitle("重新開立收據");
    // Reads the member, because the parameter has already been moved from.
    build_widgets(edited_content_of(original_), number);
    // Filling the cells sends no signal to this dialog, so the first amounts and total have to be
    // worked out here. It must come after build_widgets, which creates the labels written to.
    update_amounts();
}

void ReissueEditor::build_widgets(const EditedContent& content, const QString& number) {
    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(
        QString("改正收據 %1 的內容後按「開立」，會以新的流水號開立一張新收據。").arg(number));
    heading->setWordWrap(true);
    layout->addWidget(heading);

    auto* fields = new QGridLayout;
    buyer_ = new QLineEdit(content.buyer);
    buyer_->setObjectName("buyer");
    buyer_number_ = new QLineEdit(content.buyer_number);
    buyer_number_->setObjectName("buyer_number");
    date_ = new QDateEdit;
    date_->setObjectName("date");
    date_->setCalendarPopup(true);
    date_->setDisplayFormat("yyyy-MM-dd");
    date_->setMinimumDate(kFirstReceiptDay);
    buyer_problem_ = problem_label("buyer_problem");
    buyer_number_problem_ = problem_label("buyer_number_problem");
    date_problem_ = problem_label("date_problem");
    if (content.date.isValid()) {
        date_->setDate(content.date);
    } else {
        // A QDateEdit has no empty state, so today's date fills it and the label says that the
        // receipt gave none.
        date_->setDate(QDate::currentDate());
        date_problem_->setText("原收據沒有有效的日期，請選擇收據日期");
    }
    // Rows and captions are matched by position, so both arrays must keep the same order and
    // length. The fault label takes the third column, beside its field.
    const std::pair<QWidget*, QLabel*> rows[] = {
        {buyer_, buyer_problem_}, {buyer_number_, buyer_number_problem_}, {date_, date_problem_}};
    const char* captions[] = {"買受人", "統一編號", "日期"};
    for (int row = 0; row < static_cast<int>(std::size(rows)); ++row) {
        fields->addWidget(caption_for(rows[row].first, QString::fromUtf8(captions[row])), row, 0);
        fields->addWidget(rows[row].first, row, 1);
        fields->addWidget(rows[row].second, row, 2);
    }
    fields->setColumnStretch(1, 1);
    fields->setColumnStretch(2, 1);
    layout->addLayout(fields);

    auto* options = new QHBoxLayout;
    // The box is passed as a reference to the member pointer, so one call creates the check box
    // and stores it where content() reads it.
    const auto option = [&](QCheckBox*& box, const char* name, const char* text, bool on) {
        box = new QCheckBox(QString::fromUtf8(text));
        box->setObjectName(name);
        box->setAccessibleName(box->text());
        box->setChecked(on);
        options->addWidget(box);
    };
    option(show_exempt_stamp_, "show_exempt_stamp", "顯示免用統一發票章",
           content.show_exempt_stamp);
    option(show_owner_seal_, "show_owner_seal", "顯示負責人章", content.show_owner_seal);
    option(show_date_, "show_date", "顯示日期", content.show_date);
    options->addStretch(1);
    layout->addLayout(options);

    // This call also fills lines_, which the amounts, the check and the fault display all go
    // through.
    layout->addLayout(item_lines(content.items));

    items_problem_ = problem_label("items_problem");
    layout->addWidget(items_problem_);
    total_ = new QLabel;
    total_->setObjectName("total");
    total_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(total_);

    auto* buttons = new QDialogButtonBox;
    QPushButton* issue = buttons->addButton("開立", QDialogButtonBox::AcceptRole);
    issue->setObjectName("issue");
    // Enter in a text field presses the default button, so it starts the same check as a click on
    // 開立.
    issue->setDefault(true);
    QPushButton* cancel = buttons->addButton("取消", QDialogButtonBox::RejectRole);
    cancel->setObjectName("cancel");
    for (QPushButton* button : {issue, cancel}) {
        button->setAccessibleName(button->text());
    }
    // Goes to the override, so the dialog closes as accepted only after the content has passed.
    connect(buttons, &QDialogButtonBox::accepted, this, &ReissueEditor::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &ReissueEditor::reject);
    layout->addWidget(buttons);
}

QGridLayout* ReissueEditor::item_lines(const std::vector<EditedItem>& items) {
    auto* grid = new QGridLayout;
    const char* headers[] = {"品名", "數量", "單價", "金額"};
    for (int column = 0; column < 4; ++column) {
        auto* header = new QLabel(QString::fromUtf8(headers[column]));
        header->setAlignment(column == 0 ? Qt::AlignLeft : Qt::AlignRight);
        grid->addWidget(header, 0, column);
    }
    // Lines beyond what a receipt prints are shown rather than dropped. Since the check takes at
    // most kItemLines lines, the operator has to blank the surplus before 開立 succeeds.
    const std::size_t count = std::max(items.size(), kItemLines);
    for (std::size_t at = 0; at < count; ++at) {
        const EditedItem item = at < items.size() ? items[at] : EditedItem{};
        // Names count from 1, and the header occupies grid row 0, so the first line's cells are
        // "品名1", "數量1" and "單價1" in grid row 1.
        const QString row = QString::number(at + 1);
        // The text is set before the signal is connected. Otherwise filling the grid would call
        // update_amounts while total_ does not exist yet.
        const auto cell = [&](const QString& text, const char* header) {
            auto* field = new QLineEdit(text);
            field->setObjectName(QString::fromUtf8(header) + row);
            field->setAccessibleName("第 " + row + " 列" + QString::fromUtf8(header));
            // Connecting by member pointer works without Q_OBJECT in this class. The slot takes no
            // argument, so the new text is dropped and read from the cell instead.
            connect(field, &QLineEdit::textChanged, this, &ReissueEditor::update_amounts);
            return field;
        };
        Line line{cell(item.name, "品名"), cell(item.quantity, "數量"),
                  cell(item.unit_price, "單價"), new QLabel};
        line.quantity->setAlignment(Qt::AlignRight);
        line.unit_price->setAlignment(Qt::AlignRight);
        line.amount->setObjectName("金額" + row);
        line.amount->setAccessibleName("第 " + row + " 列金額");
        line.amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        const int grid_row = static_cast<int>(at) + 1;
        grid->addWidget(line.name, grid_row, 0);
        grid->addWidget(line.quantity, grid_row, 1);
        grid->addWidget(line.unit_price, grid_row, 2);
        grid->addWidget(line.amount, grid_row, 3);
        // Lines are added in display order and never removed, which keeps the index of a reported
        // problem valid.
        lines_.push_back(line);
    }
    grid->setColumnStretch(0, 3);
    for (int column = 1; column < 4; ++column) {
        grid->setColumnStretch(column, 1);
    }
    // The grid has no owner until build_widgets adds it to the dialog's layout, which also gives
    // its widgets their parent.
    return grid;
}

// Blank lines are included on purpose: leaving them out here would shift the indexes, and a fault
// would be shown at the wrong row.
EditedContent ReissueEditor::content() const {
    EditedContent content;
    content.buyer = buyer_->text();
    content.buyer_number = buyer_number_->text();
    content.date = date_->date();
    content.show_exempt_stamp = show_exempt_stamp_->isChecked();
    content.show_owner_seal = show_owner_seal_->isChecked();
    content.show_date = show_date_->isChecked();
    for (const Line& line : lines_) {
        content.items.push_back(
            {line.name->text(), line.quantity->text(), line.unit_price->text()});
    }
    return content;
}

// Recomputes every line on each edit, so it need not know which cell changed. With quantity "3"
// and unit price "250" the line shows "750 元"; change the price to "2x" and its amount goes empty
// while the total turns into the error text. Writing to labels sends no textChanged, so it does
// not call itself.
void ReissueEditor::update_amounts() {
    std::vector<EditedItem> items;
    for (const Line& line : lines_) {
        items.push_back({line.name->text(), line.quantity->text(), line.unit_price->text()});
        const std::optional<mpz_class> amount = line_amount(items.back());
        line.amount->setText(amount ? grouped_digits(*amount) + " 元" : QString());
    }
    total_->setText(total_text(items));
}

void ReissueEditor::accept() {
    // Cleared before the check, so that a fault already put right does not stay beside its field
    // when another one is found.
    clear_problems();
    auto checked = corrected_request(content(), original_);
    if (auto* problem = std::get_if<EditProblem>(&checked)) {
        show_problem(*problem);
        // Returning without calling the base class is what keeps the dialog open, with the
        // operator's texts as typed.
        return;
    }
    // Stored before the base call, because that call announces the acceptance and the owner may
    // read request() at once.
    corrected_ = std::get<channels::ReceiptRequest>(std::move(checked));
    QDialog::accept();
}

// Starts from the label under the item lines and no field to focus; the cases replace these where
// the fault belongs elsewhere.
void ReissueEditor::show_problem(const EditProblem& problem) {
    QLabel* label = items_problem_;
    QWidget* field = nullptr;
    switch (problem.field) {
        case EditedField::buyer:
            label = buyer_problem_;
            field = buyer_;
            break;
        case EditedField::buyer_number:
            label = buyer_number_problem_;
            field = buyer_number_;
            break;
        case EditedField::date:
            label = date_problem_;
            field = date_;
            break;
        case EditedField::items:
            // A fault found by read_receipt_content carries no line, so line is -1: the reason is
            // then shown without moving the focus. For a known line, clamping the cell keeps the
            // array index within the three inputs.
            if (problem.line >= 0 && static_cast<std::size_t>(problem.line) < lines_.size()) {
                const Line& line = lines_[static_cast<std::size_t>(problem.line)];
                QLineEdit* const cells[] = {line.name, line.quantity, line.unit_price};
                field = cells[std::clamp(problem.cell, 0, 2)];
            }
            break;
    }
    label->setText(problem.reason);
    if (field != nullptr) {
        field->setFocus(Qt::OtherFocusReason);
    }
}

// Also removes the note about a missing original date, which is set once when the dialog is built
// and is not put back.
void ReissueEditor::clear_problems() {
    for (QLabel* label : {buyer_problem_, buyer_number_problem_, date_problem_, items_problem_}) {
        label->clear();
    }
}

}  // namespace kestrune::receipt
