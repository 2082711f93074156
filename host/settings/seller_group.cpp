/*
 * Edits the seller's name, uniform number, address and phone, each trimmed of outer blanks when it
 * is checked or handed over. Only the name is required; the number is judged when there is one,
 * and address and phone are taken as typed. The number's problem follows each change of its text,
 * while a missing name is reported only by check() and cleared as soon as something is typed.
 */
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include "common/uniform_number.h"
#include "host/settings/settings_groups.h"

namespace kestrune::receipt {

namespace {

std::string trimmed(const QLineEdit* field) {
    return field->text().trimmed().toStdString();
}

}  // namespace

SellerGroup::SellerGroup(const SettingsContext& context, bool first_start)
    : SettingsGroup("營業人", context), first_start_(first_start) {
    setObjectName("營業人");
    auto* grid = new QGridLayout(this);
    const SellerDetails sample = default_settings({}).seller;
    int row = 0;
    const auto add_field = [&](const char* caption, const std::string& hint) {
        auto* label = new QLabel(caption, this);
        grid->addWidget(label, row, 0);
        auto* field = new QLineEdit(this);
        field->setObjectName(caption);
        label->setBuddy(field);  // a screen reader names the field by its caption
        field->setPlaceholderText(QString("例：") + QString::fromStdString(hint));
        field->setMinimumWidth(280);
        grid->addWidget(field, row, 1);
        ++row;
        return field;
    };
    // The order of these calls sets the grid rows: the name gets row 0 and the number row 1, where
    // their problem labels are placed below. A field added ahead of them must shift those rows
    // too.
    name_ = add_field("營業人名稱", sample.name);
    number_ = add_field("統一編號", sample.uniform_number);
    address_ = add_field("地址", sample.address);
    phone_ = add_field("電話", sample.phone);
    number_->setMaxLength(16);
    name_problem_ = make_problem_label(this, "營業人名稱_說明");
    grid->addWidget(name_problem_, 0, 2);
    number_problem_ = make_problem_label(this, "統一編號_說明");
    grid->addWidget(number_problem_, 1, 2);
    grid->setColumnStretch(2, 1);

    connect(number_, &QLineEdit::textChanged, this, [this] { check_number(); });
    connect(name_, &QLineEdit::textChanged, this, [this] {
        if (!trimmed(name_).empty()) {
            show_problem(name_problem_, "");
        }
    });
}

void SellerGroup::show_values(const SettingsValues& values) {
    SellerDetails shown = values.seller;
    if (first_start_) {
        // The sample seller is not the operator's: it stays as the hint, not as a value.
        const SellerDetails sample = default_settings({}).seller;
        // The pairs hold pointers, so clear() empties the field in `shown` itself. Each field is
        // compared alone: if only the phone differs from the sample, the phone is shown and the
        // other three start empty.
        for (auto [value, sample_value] : {std::pair{&shown.name, &sample.name},
                                           {&shown.uniform_number, &sample.uniform_number},
                                           {&shown.address, &sample.address},
                                           {&shown.phone, &sample.phone}}) {
            if (*value == *sample_value) {
                value->clear();
            }
        }
    }
    name_->setText(QString::fromStdString(shown.name));
    number_->setText(QString::fromStdString(shown.uniform_number));
    address_->setText(QString::fromStdString(shown.address));
    phone_->setText(QString::fromStdString(shown.phone));
}

void SellerGroup::check_number() {
    const std::string number = trimmed(number_);
    // An empty number is no problem, so a seller without one can be saved.
    const auto problem = number.empty() ? std::nullopt : uniform_number_problem(number);
    show_problem(number_problem_, QString::fromStdString(problem.value_or("")));
}

bool SellerGroup::check() {
    const bool named = !trimmed(name_).empty();
    show_problem(name_problem_, named ? "" : "請填營業人名稱，收據上會印出它。");
    check_number();
    // check_number() has just rewritten the label, so its text is the verdict. The label's
    // visibility would not do, as a widget counts as invisible until its window is shown.
    return named && number_problem_->text().isEmpty();
}

void SellerGroup::take_values(SettingsValues& values) {
    // The values are matched by position, so this order must stay that of the members of
    // SellerDetails.
    values.seller = {trimmed(name_), trimmed(number_), trimmed(address_), trimmed(phone_)};
}

}  // namespace kestrune::receipt
