/*
 * Lays out named columns from left to right under heading labels and reads their cells back as
 * text. The declaration list fixes the order, while the cells sit in a map keyed by column name,
 * so names must be unique. Columns have to be declared before column can find them or get can
 * return them.
 */
#include "Panekit/entry_table.h"

#include <QLabel>
#include <QLineEdit>
#include <stdexcept>

#include "Panekit/appearance.h"

namespace panekit {

namespace {
constexpr int kColumnGap = 2;
constexpr int kHeadingHeight = 28;
}  // namespace

Entry_Table::Entry_Table(QWidget* frame_) : frame(frame_) {}

void Entry_Table::add_entry_name(const QString& name, int width, const QString& state) {
    // Checked before anything changes, so a rejected name leaves the table as it was.
    for (const auto& declared : entry_name) {
        if (declared.name == name) {
            throw std::invalid_argument("the table already has a column named \"" +
                                        name.toStdString() + "\"");
        }
    }
    // Each column starts past the previous one's right edge plus the gap: with entry_x_init at 10,
    // widths 80 and 120 put three columns at 10, 92 and 214.
    const int x = entry_name.empty() ? entry_x_init
                                     : entry_name.back().x + entry_name.back().width + kColumnGap;
    entry_name.push_back({name, width, x, state});
    entry[name];
    default_value_get[name];
    auto* heading = new QLabel(name, frame);
    heading->setFont(font("Microsoft JhengHei", 12, true));
    heading->setAlignment(Qt::AlignCenter);
    heading->setGeometry(x, 0, width, kHeadingHeight);
    // A child added to a parent already on screen stays hidden until shown.
    heading->show();
}

const ColumnDeclaration& Entry_Table::column(const QString& name) const {
    for (const auto& declared : entry_name) {
        if (declared.name == name) {
            return declared;
        }
    }
    throw std::out_of_range("the table has no column named \"" + name.toStdString() + "\"");
}

// The outer vector holds columns, not rows. One without cells still gives an empty vector, so
// positions match the declarations.
std::vector<std::vector<QString>> Entry_Table::get() const {
    std::vector<std::vector<QString>> columns;
    columns.reserve(entry_name.size());
    for (const auto& declared : entry_name) {
        std::vector<QString> texts;
        const auto cells = entry.find(declared.name);
        if (cells != entry.end()) {
            for (const TableCell& cell : cells->second) {
                if (const auto* edit = std::get_if<QLineEdit*>(&cell)) {
                    texts.push_back((*edit)->text());
                } else {
                    texts.push_back(std::get<ReadOnlyCell>(cell).text->get());
                }
            }
        }
        columns.push_back(std::move(texts));
    }
    return columns;
}

}  // namespace panekit
