// The one QApplication of a test program that drives widgets: made on first use, before any
// widget, and kept until the program ends (Qt allows one per process).
#pragma once

#include <QApplication>

namespace kestrune::testing {

inline QApplication& qt_application() {
    static int argc = 1;
    static char name[] = "kestrune-tests";
    static char* argv[] = {name, nullptr};
    static QApplication* application = new QApplication(argc, argv);
    return *application;
}

}  // namespace kestrune::testing
