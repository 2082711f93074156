/*
 * Runs a callback once after the first widget paint, and uses that to report start-up on a file
 * descriptor. A filter on the application object sees events before their receivers do; at the
 * first paint it removes itself and queues the callback.
 */
#include "host/desktop/first_paint.h"

#include <unistd.h>

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <cstdlib>
#include <string>
#include <utility>

namespace kestrune::receipt {

namespace {

constexpr const char* kReportVariable = "KESTRUNE_REPORT_FIRST_PAINT";

// Watches every object's events until the first paint, then hands `then` to the event loop and
// goes away.
class FirstPaintWatch final : public QObject {
  public:
    FirstPaintWatch(QObject& context, std::function<void()> then)
        : QObject(&context), then_(std::move(then)) {
        QCoreApplication::instance()->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched->isWidgetType() && then_) {
            QCoreApplication::instance()->removeEventFilter(this);
            // The zero timer lets the widget handle this paint event first. Emptying then_ guards
            // against a second run before the deferred deletion, and the parent as context cancels
            // the call if it is destroyed.
            QTimer::singleShot(0, parent(), std::exchange(then_, {}));
            deleteLater();
        }
        return false;
    }

  private:
    std::function<void()> then_;
};

}  // namespace

void after_first_paint(QObject& context, std::function<void()> then) {
    new FirstPaintWatch(context, std::move(then));  // owned by `context`; deletes itself
}

void report_first_paint_when_asked() {
    const char* value = std::getenv(kReportVariable);
    if (value == nullptr || *value == '\0') {
        return;
    }
    char* end = nullptr;
    const long fd = std::strtol(value, &end, 10);
    // "12" is accepted; "12x" stops at the x and is ignored, as is "-1".
    if (*end != '\0' || fd < 0) {
        return;
    }
    after_first_paint(*QCoreApplication::instance(), [fd = static_cast<int>(fd)] {
        constexpr char kLine[] = "painted\n";
        [[maybe_unused]] const ssize_t written = ::write(fd, kLine, sizeof kLine - 1);
        ::close(fd);
    });
}

}  // namespace kestrune::receipt
