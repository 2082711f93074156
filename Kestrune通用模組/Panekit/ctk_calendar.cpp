/*
 * Draws one month at a time under a fixed header and keeps two separate dates: the selected day
 * and the first of the month on view. Navigation goes through show_month, which rebuilds the whole
 * day area and its button map. A click on a day goes through choose, which only recolours two
 * buttons and then emits day_chosen. Because the selection can lie outside the month on view, the
 * code looks its button up before touching it.
 */
#include "Panekit/ctk_calendar.h"

#include <QGridLayout>
#include <QLabel>
#include <QPalette>

#include "Panekit/appearance.h"
#include "Panekit/grid.h"

namespace panekit {

namespace {

constexpr const char* kDayButtonsKey = "日曆按鈕";
constexpr const char* kDayFill = "#333333";
constexpr int kDayWidth = 30;
constexpr int kDayHeight = 24;

QString day_key(QDate day) {
    // The constructor of the map, the lookups in choose and the object names all rely on this one
    // format; 4 January 2025 gives "2025-1-4".
    return QStringLiteral("%1-%2-%3").arg(day.year()).arg(day.month()).arg(day.day());
}

QPushButton* navigation_button(QWidget* master, const QString& name, const QString& text) {
    auto* button = new QPushButton(text, master);
    button->setObjectName(name);
    button->setFixedSize(kDayWidth, kDayHeight);
    return button;
}

}  // namespace

void set_fill_color(QPushButton* button, const QString& color) {
    QPalette palette = button->palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Button, QColor(color));
    }
    button->setPalette(palette);
}

// selected_ is settled before shown_, which is derived from it; the member order in the class
// guarantees this.
CTkCalendar::CTkCalendar(QWidget* master, bool calendar_button, QDate selected)
    : QWidget(master),
      calendar_button_(calendar_button),
      selected_(selected.isValid() ? selected : QDate::currentDate()),
      shown_(selected_.year(), selected_.month(), 1) {
    // Creates the inner map up front, so the key exists even when the days are plain labels.
    data[kDayButtonsKey];
    auto* previous = navigation_button(this, "上個月", "<");
    auto* next = navigation_button(this, "下個月", ">");
    caption_ = new QLabel(this);
    caption_->setObjectName("月份");
    caption_->setAlignment(Qt::AlignCenter);
    caption_->setFont(panekit::font("Microsoft JhengHei", 11, true));
    place_in_grid(this, previous, GridCell(0, 0).pady({0, 4}).sticky("w"));
    place_in_grid(this, caption_, GridCell(0, 1).pady({0, 4}).sticky("ew"));
    place_in_grid(this, next, GridCell(0, 2).pady({0, 4}).sticky("e"));
    connect(previous, &QPushButton::clicked, this, [this] {
        // Counting from the first of the month avoids clipping at short months, and the year rolls
        // over: January 2025 steps back to December 2024.
        const QDate month = shown_.addMonths(-1);
        show_month(month.year(), month.month());
    });
    connect(next, &QPushButton::clicked, this, [this] {
        const QDate month = shown_.addMonths(1);
        show_month(month.year(), month.month());
    });
    show_month(shown_.year(), shown_.month());
}

std::map<QString, int> CTkCalendar::get_day() const {
    return {{"年", selected_.year()}, {"月", selected_.month()}, {"日", selected_.day()}};
}

void CTkCalendar::show_month(int year, int month) {
    shown_ = QDate(year, month, 1);
    caption_->setText(QStringLiteral("%1年%2月").arg(year).arg(month));
    fill_days();
}

void CTkCalendar::choose(QDate day) {
    auto& buttons = data[kDayButtonsKey];
    // No button is found when the selected day belongs to another month. Restoring the old fill
    // comes before marking the new one, so clicking the selected day again leaves it marked.
    if (const auto before = buttons.find(day_key(selected_)); before != buttons.end()) {
        set_fill_color(before->second, kDayFill);
    }
    selected_ = day;
    set_fill_color(buttons.at(day_key(day)), colors::kAccent);
    // Emitted last, so a slot calling get_day already sees the new date.
    emit day_chosen(day);
}

void CTkCalendar::fill_days() {
    // Deleting the container also deletes its headings and day widgets, leaving the map's pointers
    // dangling until it is cleared on the next line. On the first call days_ is null and the
    // delete does nothing.
    delete days_;
    data[kDayButtonsKey].clear();
    days_ = new QWidget(this);
    auto* grid = grid_of(days_);
    grid->setSpacing(2);
    const QString weekdays[] = {"日", "一", "二", "三", "四", "五", "六"};
    for (int column = 0; column < 7; ++column) {
        auto* heading = new QLabel(weekdays[column], days_);
        heading->setAlignment(Qt::AlignCenter);
        place_in_grid(days_, heading, GridCell(0, column));
    }
    // The remainder turns Sunday's 7 into column 0 and leaves Monday to Saturday at 1 to 6.
    const int first_column = shown_.dayOfWeek() % 7;  // Qt: Monday 1 ... Sunday 7
    for (int day = 1; day <= shown_.daysInMonth(); ++day) {
        const QDate date(shown_.year(), shown_.month(), day);
        // Cells count from the Sunday of the first week, and row 0 holds the headings. January
        // 2025 starts on a Wednesday, column 3: the 4th is cell 6, row 1, column 6, and the 5th is
        // cell 7, row 2, column 0.
        const int cell = first_column + day - 1;
        const GridCell place(1 + cell / 7, cell % 7);
        if (!calendar_button_) {
            auto* label = new QLabel(QString::number(day), days_);
            label->setAlignment(Qt::AlignCenter);
            place_in_grid(days_, label, place);
            continue;
        }
        auto* button = new QPushButton(QString::number(day), days_);
        button->setObjectName(day_key(date));
        button->setFixedSize(kDayWidth, kDayHeight);
        // Comparing full dates brings the mark back when the user returns to the selected day's
        // month.
        set_fill_color(button, date == selected_ ? colors::kAccent : kDayFill);
        connect(button, &QPushButton::clicked, this, [this, date] { choose(date); });
        data[kDayButtonsKey][day_key(date)] = button;
        place_in_grid(days_, button, place);
    }
    place_in_grid(this, days_, GridCell(1, 0).span(3).sticky("nsew"));
}

}  // namespace panekit
