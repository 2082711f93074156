// The receipt entry window: the plug-in module GUI's chief header.
//
// The module exports one C-linkage entry function, GUI. The host finds it with dlsym and calls it
// with its two channel maps (model/gui_entry.h and model/channels.h, all the host needs). This
// header adds the window's own classes: the item table Entry_Table and the receipt options
// Parameters.
#pragma once

#include <QDate>
#include <QString>
#include <utility>
#include <variant>
#include <vector>

#include "Panekit/entry_table.h"
#include "model/channels.h"

namespace kestrune::window {

// The item entry table: the kit's table base plus the building of the rows and the refresh of
// the read-only amount column. The window declares "商品名稱" 200, "商品數量" 100, "商品單價" 100
// and "商品總額" 200 "disabled", then builds 7 rows.
//
// Cells are named for tests and tools: column name + row number, e.g. "商品數量3".
class Entry_Table : public panekit::Entry_Table {
  public:
    using panekit::Entry_Table::Entry_Table;

    // Builds `n` rows of cells for every declared column on a 28-pixel pitch from y = 30, cells
    // 30 pixels high (neighbours overlap by 2), sets the frame's height to 28 n + 50, and, when
    // `serial_number` is true, puts the row numbers 1 to n at x = entry_x_init - 20.
    // A "disabled" column gets per row a bordered box with a right-aligned label bound to a text
    // holder. Replaces the cell lists of every declared column. Call once.
    void add_table(int n, bool serial_number = true);

    // Sets every "disabled" cell to quantity x unit price of its row followed by " 元" (exact,
    // any size), or to "" when either is not a whole number or cannot be read.
    // Throws std::out_of_range when a "disabled" column has no cell list.
    void update();
};

// One receipt option value: a flag, or a whole number (the date parts).
using OptionValue = std::variant<bool, long long>;

// A map of the receipt options that keeps its keys in creation order and never gains a key.
class OptionMap {
  public:
    explicit OptionMap(std::vector<std::pair<QString, OptionValue>> entries)
        : entries_(std::move(entries)) {}

    // The value under `key`. Throws std::out_of_range naming the key when it is not an option.
    OptionValue& at(const QString& key);
    const OptionValue& at(const QString& key) const;

    const std::vector<std::pair<QString, OptionValue>>& entries() const { return entries_; }

  private:
    std::vector<std::pair<QString, OptionValue>> entries_;
};

// The receipt options of one window: "顯示免用統一發票章" false, "顯示負責人章" false,
// "顯示日期" true, "年", "月", "日" the date `today` (one reading of the local clock by default).
class Parameters {
  public:
    explicit Parameters(QDate today = QDate::currentDate());

    OptionMap parameters;
};

// An option value as plain text: a whole number in decimal, a flag as True or False.
QString option_text(const OptionValue& value);

}  // namespace kestrune::window

// The window's entry function. Builds the receipt entry window, runs its event loop on the calling
// thread until the operator closes it, then sends the close sequence of model/channels.h and
// returns.
//
// Queue_All_variable, Event_All_variable: the host's channel maps. Both null is the standalone
// start with the placeholder "X" for both maps: requests are written to standard output and no
// channel is touched. REQUIRES: both null or both non-null and alive for the call.
// Creates the QApplication when the process has none (destroyed again before returning).
// Throws std::invalid_argument when only one map is given, and passes on any failure while
// building the window (no close sequence then) or of a close step whose channel is missing
// (the later steps are skipped).
extern "C" void GUI(kestrune::channels::QueueMap* Queue_All_variable,
                    kestrune::channels::EventMap* Event_All_variable);
