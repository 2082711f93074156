// CTkCalendar: a month calendar whose days are buttons (or plain labels). The header has buttons
// to the previous and next month ("<" named "上個月", ">" named "下個月") and the month caption
// (named "月份", for example "2025年1月"); below it the weekday headings, Sunday first.
//
// data["日曆按鈕"] maps the text year-month-day (decimal, no padding, e.g. "2025-1-4") to the day
// button of the month shown; it is rebuilt on month navigation (earlier buttons are deleted).
// Clicking a day button selects that day and marks it with the accent colour.
//
// Thread rule: GUI thread only.
#pragma once

#include <QDate>
#include <QPushButton>
#include <QString>
#include <QWidget>
#include <map>

class QGridLayout;
class QLabel;

namespace panekit {

class CTkCalendar : public QWidget {
    Q_OBJECT
  public:
    // Shows the month of `selected` with that day selected (today when not given or invalid).
    // `calendar_button` true makes each day a button registered in data["日曆按鈕"].
    CTkCalendar(QWidget* master, bool calendar_button, QDate selected = QDate());

    // The selected date: "年" the year, "月" the month 1 to 12, "日" the day 1 to 31.
    std::map<QString, int> get_day() const;

    // Shows `year`/`month` (the selected day stays selected).
    void show_month(int year, int month);

    std::map<QString, std::map<QString, QPushButton*>> data;

  signals:
    void day_chosen(QDate day);

  private:
    void choose(QDate day);
    void fill_days();

    bool calendar_button_;
    QDate selected_;
    QDate shown_;  // first day of the month shown
    QLabel* caption_;
    QWidget* days_ = nullptr;
};

// Sets the fill colour of `button` (all palette groups), e.g. "#9D9D9D" to highlight a day.
void set_fill_color(QPushButton* button, const QString& color);

}  // namespace panekit
