/*
 * Turns a stop signal into the closing of all windows and loads Qt's translations; stop_ is
 * destroyed before application_, so its thread has ended while its target still exists.
 */
#include "host/platform/program_application.h"

#include <QMetaObject>

#include "Panekit/language.h"

namespace kestrune::receipt {

ProgramApplication::ProgramApplication(int& argc, char** argv, const Warn& warn)
    : application_(argc, argv), stop_([this](int) {
          // Queued because this lambda runs on the StopSignals thread, and widgets may be touched
          // only on the main thread.
          QMetaObject::invokeMethod(
              &application_, [] { QApplication::closeAllWindows(); }, Qt::QueuedConnection);
      }) {
    if (const QString problem = panekit::use_traditional_chinese_for_qt(); !problem.isEmpty()) {
        warn(problem.toStdString());
    }
}

}  // namespace kestrune::receipt
