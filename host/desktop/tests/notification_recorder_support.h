// The notification-recorder program (notification_recorder.cpp) started for one test on the
// session bus the test runs in (dbus-run-session), and what it recorded.
#pragma once

#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <filesystem>
#include <vector>

#include "common/testing/test_support.h"

namespace kestrune::receipt::testing {

class NotificationRecorder {
  public:
    // Starts the recorder and waits until it holds org.freedesktop.Notifications. `markup`:
    // whether it says it reads markup in bodies. Throws std::runtime_error when it does not come
    // up. REQUIRES: a QCoreApplication.
    explicit NotificationRecorder(bool markup = true);
    // Stops it, and waits until the name is free again.
    ~NotificationRecorder();
    NotificationRecorder(const NotificationRecorder&) = delete;
    NotificationRecorder& operator=(const NotificationRecorder&) = delete;

    // Every Notify call received so far, in order.
    std::vector<QJsonObject> received() const;
    // Makes the service send ActionInvoked(id, key), as a user clicking that action.
    void invoke(uint id, const QString& key) const;

  private:
    kestrune::testing::ScratchFolder folder_;
    std::filesystem::path record_;
    QProcess process_;
};

}  // namespace kestrune::receipt::testing
