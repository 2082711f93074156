// The one QApplication of the kit's test program.
#pragma once

#include <QApplication>

namespace panekit::testing {

inline QApplication& application() {
    static int argc = 1;
    static char name[] = "panekit_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

}  // namespace panekit::testing
