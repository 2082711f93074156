// Entry_Table: the base of a table of single-line cells placed by absolute position in a frame.
// It owns the column declarations, the per-column cell lists and the reading of all cells; a
// subclass builds the rows (it fills `entry` and `default_value_get`).
//
// Columns sit side by side from `entry_x_init`, each `width` pixels wide plus a 2-pixel gap; each
// gets a centred heading at the top of the frame (y 0 to 28), so rows start at y = 30 or below.
//
// Ownership: the cells belong to `frame`; the table keeps pointers and must not outlive it.
// Thread rule: GUI thread only.
#pragma once

#include <QString>
#include <map>
#include <variant>
#include <vector>

#include "Panekit/observable_text.h"

class QLabel;
class QLineEdit;
class QWidget;

namespace panekit {

// One column's declaration. Fields in the order callers count them: 0 the name, 1 the width,
// 2 the x position of the column's left edge in the frame, 3 the state.
struct ColumnDeclaration {
    QString name;
    int width = 0;
    int x = 0;
    QString state;  // "normal" (typed cells) or "disabled" (read-only cells)
};

// A read-only cell: the text holder and the label that shows it.
struct ReadOnlyCell {
    ObservableText* text = nullptr;
    QLabel* label = nullptr;
};

// A "normal" column holds entries, a "disabled" column read-only cells.
using TableCell = std::variant<QLineEdit*, ReadOnlyCell>;

class Entry_Table {
  public:
    explicit Entry_Table(QWidget* frame);
    virtual ~Entry_Table() = default;
    Entry_Table(const Entry_Table&) = delete;
    Entry_Table& operator=(const Entry_Table&) = delete;

    // Declares a column at the right of the earlier ones and draws its heading.
    // REQUIRES: `state` is "normal" or "disabled" (other states declare a column without cells).
    // Throws std::invalid_argument when a column of that name exists already.
    void add_entry_name(const QString& name, int width, const QString& state = "normal");

    // The texts of all cells, indexed by column in declaration order, then by row (row 1 first);
    // "" for an empty cell. A read-only column yields the texts its cells show.
    std::vector<std::vector<QString>> get() const;

    // The declaration of column `name`. Throws std::out_of_range naming it when there is none.
    const ColumnDeclaration& column(const QString& name) const;

    QWidget* frame;                                             // the container of the cells
    std::vector<ColumnDeclaration> entry_name;                  // declaration order
    std::map<QString, std::vector<TableCell>> entry;            // column name -> cells, row order
    std::map<QString, std::vector<QString>> default_value_get;  // column name -> default texts
    int entry_x_init = 40;                                      // x of the first column
};

}  // namespace panekit
