#include "model/main_window.h"

#include <QCloseEvent>

namespace kestrune::window {

MainWindow::MainWindow() {
    setObjectName("app");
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
