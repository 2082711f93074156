#include "model/main_window.h"

#include <QCloseEvent>

#include "Panekit/screen_fit.h"

namespace kestrune::window {

MainWindow::MainWindow() {
    setObjectName("app");
}

void MainWindow::setVisible(bool visible) {
    if (visible && !placed_) {
        placed_ = true;
        panekit::fit_on_screen(*this);
    }
    QWidget::setVisible(visible);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child->isWindow()) {
            child->close();
        }
    }
    QWidget::closeEvent(event);
    emit closed();
}

}  // namespace kestrune::window
