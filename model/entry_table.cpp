#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>

#include "Panekit/appearance.h"
#include "Panekit/frame.h"
#include "common/whole_number.h"
#include "model/gui.h"

namespace kestrune::window {

namespace {

constexpr int kFirstRowY = 30;
constexpr int kRowPitch = 28;
constexpr int kCellHeight = 30;
constexpr const char* kAmountFill = "#353638";

int row_y(int row) {
    return kFirstRowY + kRowPitch * row;
}

QString cell_text(const panekit::TableCell& cell) {
    if (const auto* edit = std::get_if<QLineEdit*>(&cell)) {
        return (*edit)->text();
    }
    return std::get<panekit::ReadOnlyCell>(cell).text->get();
}

// What a screen reader calls the cell of `column` in row `row` (from 0): "第1列 商品名稱".
QString cell_name(const QString& column, int row) {
    return QString("第%1列 %2").arg(row + 1).arg(column);
}

// The primary screen's width in pixels; the amount labels' height within their box follows it.
int screen_width() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().width() : 2560;
}

}  // namespace

void Entry_Table::add_table(int n, bool serial_number) {
    frame->setFixedHeight(14000 * n / 500 + 50);
    for (const panekit::ColumnDeclaration& column : entry_name) {
        auto& cells = entry[column.name];
        auto& defaults = default_value_get[column.name];
        cells.clear();
        defaults.clear();
        if (column.state == "normal") {
            for (int i = 0; i < n; ++i) {
                auto* edit = new QLineEdit(frame);
                edit->setObjectName(column.name + QString::number(i + 1));
                edit->setAccessibleName(cell_name(column.name, i));
                edit->setPlaceholderText("");
                edit->setGeometry(column.x, row_y(i), column.width, kCellHeight);
                edit->show();
                cells.emplace_back(edit);
                defaults.emplace_back("");
            }
        } else if (column.state == "disabled") {
            // The label's centre sits 18 pixels down on a 2560-pixel-wide screen, proportionally
            // higher on narrower ones, as the window was laid out for scaled Windows desktops.
            const double label_y = 18.0 * screen_width() / 2560;
            for (int i = 0; i < n; ++i) {
                panekit::FrameOptions look;
                look.width = column.width;
                look.height = kCellHeight;
                look.border_width = 2;
                look.corner_radius = 0;
                look.fg_color = kAmountFill;
                look.border_color = "#53575a";
                auto* box = new panekit::Frame(frame, look);
                box->setGeometry(column.x - 1, row_y(i), column.width, kCellHeight);
                auto* text = new panekit::ObservableText("", box);
                auto* label = new QLabel(box);
                label->setObjectName(column.name + QString::number(i + 1));
                label->setAccessibleName(cell_name(column.name, i));
                panekit::bind_label(label, text);
                panekit::paint_colors(label, kAmountFill, "white");
                // The box beneath has the same fill; a label painting its own background would
                // cover the box's border and run the rows together. The text keeps off the
                // right border too.
                label->setAutoFillBackground(false);
                label->setContentsMargins(0, 0, look.border_width, 0);
                label->setFont(panekit::font("Microsoft JhengHei", 15, true));
                label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
                // Anchored at its right-middle point (200, label_y): right-aligned text.
                const int height = label->sizeHint().height();
                label->setGeometry(0, static_cast<int>(label_y - height / 2.0), 200, height);
                box->show();
                cells.emplace_back(panekit::ReadOnlyCell{text, label});
                defaults.emplace_back("");
            }
        }
    }
    if (serial_number) {
        for (int i = 0; i < n; ++i) {
            auto* number = new QLabel(QString::number(i + 1), frame);
            number->setObjectName("row" + QString::number(i + 1));
            number->setFont(panekit::font("Microsoft JhengHei", 15, true));
            number->move(entry_x_init - 20, row_y(i));
            number->adjustSize();
            number->show();
        }
    }
}

void Entry_Table::update() {
    for (const panekit::ColumnDeclaration& column : entry_name) {
        if (column.state != "disabled") {
            continue;
        }
        auto& cells = entry.at(column.name);
        for (std::size_t i = 0; i < cells.size(); ++i) {
            QString amount;
            try {
                const auto quantity =
                    read_whole_number(cell_text(entry.at("商品數量").at(i)).toStdString());
                const auto price =
                    read_whole_number(cell_text(entry.at("商品單價").at(i)).toStdString());
                if (quantity && price) {
                    const mpz_class product = *quantity * *price;
                    amount = QString::fromStdString(product.get_str()) + " 元";
                }
            } catch (const std::exception&) {
                // A row whose cells cannot be read shows no amount, like a row of bad numbers.
            }
            std::get<panekit::ReadOnlyCell>(cells[i]).text->set(amount);
        }
    }
}

}  // namespace kestrune::window
