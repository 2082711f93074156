#include "model/window_settings.h"

#include <QSettings>

namespace kestrune::window {

namespace {

QString qt_path(const std::filesystem::path& file) {
    return QString::fromStdString(file.string());
}

}  // namespace

std::filesystem::path window_settings_file() {
    const QSettings settings(QSettings::IniFormat, QSettings::UserScope, "kestrune",
                             "receipt-window");
    return settings.fileName().toStdString();
}

std::optional<bool> remembered_choice(const std::filesystem::path& file, const char* key) {
    const QSettings settings(qt_path(file), QSettings::IniFormat);
    const QString value = settings.value(key).toString().trimmed().toLower();
    if (value == "true") {
        return true;
    }
    if (value == "false") {
        return false;
    }
    return std::nullopt;
}

bool remember_choice(const std::filesystem::path& file, const char* key, bool shown) {
    QSettings settings(qt_path(file), QSettings::IniFormat);
    settings.setValue(key, shown ? "true" : "false");
    settings.sync();
    return settings.status() == QSettings::NoError;
}

}  // namespace kestrune::window
