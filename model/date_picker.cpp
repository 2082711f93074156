// The date button's pop-up with its calendar, and the process-wide latest picker.
#include <QTimer>

#include "Panekit/callback_guard.h"
#include "Panekit/grid.h"
#include "Panekit/picture.h"
#include "Panekit/screen_fit.h"
#include "model/receipt_request.h"
#include "model/receipt_window.h"

namespace kestrune::window {

namespace {

QPointer<panekit::CTkCalendar>& calendar() {
    static QPointer<panekit::CTkCalendar> latest;
    return latest;
}

}  // namespace

panekit::CTkCalendar* latest_calendar() {
    return calendar().data();
}

void ReceiptWindow::button_event_004() {
    auto* setting_window = new QWidget(app, Qt::Window);
    setting_window->setObjectName("setting_window");
    const QString icon = resource("\\格式範本\\logo.ico");
    QTimer::singleShot(250, setting_window, [setting_window, icon] {
        panekit::run_callback([&] { setting_window->setWindowIcon(panekit::read_icon(icon)); },
                              "timer");
    });
    // In front of the main window when it opens, then an ordinary window again.
    setting_window->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    QTimer::singleShot(100, setting_window, [setting_window] {
        setting_window->setWindowFlag(Qt::WindowStaysOnTopHint, false);
        setting_window->show();  // changing the flags hides a window
    });
    setting_window->setWindowTitle("日期");
    setting_window->resize(250, 250);

    // The picker opens on the receipt date, so the options keep it until a day is chosen.
    auto* picker = new panekit::CTkCalendar(setting_window, true, receipt_date(PP.parameters));
    calendar() = picker;
    // A day chosen in the latest picker fixes the receipt date; until then it follows the clock.
    QObject::connect(picker, &panekit::CTkCalendar::day_chosen, app, [this, picker] {
        if (latest_calendar() == picker) {
            date_picked_ = true;
            settle_receipt_date();
        }
    });
    panekit::place_in_grid(setting_window, picker, panekit::GridCell(0, 0).sticky("new"));
    panekit::fit_on_screen(*setting_window);  // over the window, whole on its screen
    setting_window->show();

    const QString key = option_text(PP.parameters.at("年")) + "-" +
                        option_text(PP.parameters.at("月")) + "-" +
                        option_text(PP.parameters.at("日"));
    const auto& days = picker->data["日曆按鈕"];
    if (const auto found = days.find(key); found != days.end()) {
        panekit::set_fill_color(found->second, "#9D9D9D");
    }
}

}  // namespace kestrune::window
