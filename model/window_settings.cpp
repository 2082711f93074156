/*
 * Reads and writes the window's settings through a short-lived QSettings object in each call, so
 * no state is held here and every read starts from the file's path.
 */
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
    // Case and outer blanks don't matter, so "True" counts as true, while "1", "yes" or a missing
    // key ends in nullopt.
    const QString value = settings.value(key).toString().trimmed().toLower();
    if (value == "true") {
        return true;
    }
    if (value == "false") {
        return false;
    }
    return std::nullopt;
}

std::filesystem::path chosen_output_folder(const std::filesystem::path& file,
                                           const std::filesystem::path& fallback) {
    const QSettings settings(qt_path(file), QSettings::IniFormat);
    const QVariant value = settings.value(kOutputFolderKey);
    // An unquoted value with commas reads as a list: join it again.
    const QString text = (value.typeId() == QMetaType::QStringList ? value.toStringList().join(", ")
                                                                   : value.toString())
                             .trimmed();
    // A missing key gives an invalid QVariant, whose text is empty, so absent and blank values
    // both take the fallback.
    if (text.isEmpty()) {
        return fallback;
    }
    const std::filesystem::path folder(text.toStdString());
    // With the file at /home/u/cfg/a.ini, "out" becomes /home/u/cfg/out.
    return folder.is_absolute() ? folder : file.parent_path() / folder;
}

bool remember_choice(const std::filesystem::path& file, const char* key, bool shown) {
    QSettings settings(qt_path(file), QSettings::IniFormat);
    settings.setValue(key, shown ? "true" : "false");
    // setValue only changes memory; sync writes it out now, so the status read next covers the
    // write.
    settings.sync();
    return settings.status() == QSettings::NoError;
}

}  // namespace kestrune::window
