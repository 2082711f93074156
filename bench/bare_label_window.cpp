// The yardstick of bench_window_start: a bare Qt 6 window with one label, which says when it is
// first painted the way kestrune-receipt does (KESTRUNE_REPORT_FIRST_PAINT,
// host/desktop/first_paint.h).
#include <QApplication>
#include <QLabel>

#include "host/desktop/first_paint.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QLabel label("免用統一發票收據");
    label.show();
    kestrune::receipt::report_first_paint_when_asked();
    return QApplication::exec();
}
