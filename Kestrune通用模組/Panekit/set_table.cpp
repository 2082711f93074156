#include "Panekit/set_table.h"

#include <QLabel>
#include <QLineEdit>
#include <stdexcept>

#include "Panekit/appearance.h"
#include "Panekit/grid.h"

namespace panekit {

namespace {
constexpr int kFieldWidth = 250;
constexpr int kFieldHeight = 30;
}  // namespace

Set_Table::Set_Table(QWidget* master) : master_(master) {}

void Set_Table::add_entry_name(const QString& label) {
    for (const auto& field : fields_) {
        if (field.first == label) {
            throw std::invalid_argument("Set_Table already has a field named \"" +
                                        label.toStdString() + "\"");
        }
    }
    const int row = static_cast<int>(fields_.size());
    auto* caption = new QLabel(label, master_);
    caption->setFont(font("Microsoft JhengHei", 14, true));
    place_in_grid(master_, caption, GridCell(row, 0).padx({0, 10}).pady(4).sticky("w"));
    auto* field = new QLineEdit(master_);
    field->setObjectName(label);
    // A screen reader names the field by its caption.
    field->setAccessibleName(label);
    caption->setBuddy(field);
    field->setFixedSize(kFieldWidth, kFieldHeight);
    place_in_grid(master_, field, GridCell(row, 1).pady(4).sticky("w"));
    // Room the master has beyond the captions and fields goes to the right of the fields: were
    // it shared with the caption column, the fields would be pushed past the master's edge.
    grid_of(master_)->setColumnStretch(1, 1);
    fields_.emplace_back(label, field);
}

QLineEdit* Set_Table::entry(const QString& label) const {
    for (const auto& field : fields_) {
        if (field.first == label) {
            return field.second;
        }
    }
    throw std::out_of_range("Set_Table has no field named \"" + label.toStdString() + "\"");
}

QString Set_Table::get(const QString& label) const {
    return entry(label)->text();
}

}  // namespace panekit
