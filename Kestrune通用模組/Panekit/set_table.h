// Set_Table: a group of labelled single-line text fields inside a master widget, one row per
// field in the order they were added: the caption at the left, the field right after the widest
// caption; room the master has beyond that stays at the right of the fields. Each field's object
// name is its caption, so tests and callers can find it.
//
// Ownership: the widgets belong to `master`; Set_Table only keeps pointers to them and must not
// outlive `master`. Thread rule: GUI thread only.
#pragma once

#include <QString>
#include <utility>
#include <vector>

class QLineEdit;
class QWidget;

namespace panekit {

class Set_Table {
  public:
    explicit Set_Table(QWidget* master);

    // Adds one field captioned `label` below the earlier ones.
    // Throws std::invalid_argument when a field of that caption exists already.
    void add_entry_name(const QString& label);

    // The text currently typed in the field captioned `label`, exactly as typed.
    // Throws std::out_of_range naming the caption when there is no such field.
    QString get(const QString& label) const;

    // The field captioned `label`. Throws as get does.
    QLineEdit* entry(const QString& label) const;

  private:
    QWidget* master_;
    std::vector<std::pair<QString, QLineEdit*>> fields_;
};

}  // namespace panekit
