/*
 * Reads the user's INI file into ReceiptSettings and writes its keys. load_settings() builds the
 * defaults first, then asks a SettingsReader for each key; its typed methods all start from text()
 * and report an unusable value through fall_back(), so one bad key costs only its own value. The
 * two writers share put_print_settings() and look at the status after sync(). Key names are
 * spelled out separately for reading and writing, so a renamed key must change in both.
 */
#include "host/receipt_settings.h"

#include <QSettings>
#include <QStandardPaths>
#include <QString>
#include <QUrl>
#include <system_error>

namespace kestrune::receipt {

namespace {

namespace fs = std::filesystem;

QString qt_path(const fs::path& path) {
    return QString::fromStdString(path.string());
}

// Reads and checks one value; each read either returns a usable value or falls back with a
// warning naming the key.
class SettingsReader {
  public:
    SettingsReader(const fs::path& file, const Warn& warn)
        : settings_(qt_path(file), QSettings::IniFormat), file_(file), warn_(warn) {}

    // False when the file exists but cannot be parsed.
    bool readable() const { return settings_.status() == QSettings::NoError; }

    // An absent key gives the fallback silently, while a value that is present but unusable also
    // gives a warning. Surrounding blanks are cut first, so a value of spaces alone counts as
    // empty; `may_be_empty` lets such a value through as a deliberate choice.
    std::string text(const char* key, const std::string& fallback, bool may_be_empty = false) {
        if (!settings_.contains(key)) {
            return fallback;
        }
        const QVariant value = settings_.value(key);
        QString read;
        if (value.typeId() == QMetaType::QString) {
            read = value.toString();
        } else if (value.typeId() == QMetaType::QStringList) {
            // An unquoted value with commas ("臺北市, 中正區") reads as a list: join it again.
            read = value.toStringList().join(", ");
        } else {
            return fall_back(key, "is not a text", fallback);
        }
        const std::string text = read.trimmed().toStdString();
        if (text.empty() && !may_be_empty) {
            return fall_back(key, "is empty", fallback);
        }
        return text;
    }

    // A path setting, relative paths taken from the settings file's folder; empty when the key
    // is absent or empty.
    fs::path path(const char* key) {
        const std::string value = text(key, "", true);
        if (value.empty()) {
            return {};
        }
        const fs::path path = fs::path(value);
        // With the settings file at /c/k/r.ini, "t/a.docx" becomes /c/k/t/a.docx. Whether the
        // result exists is left to the caller.
        return path.is_absolute() ? path : file_.parent_path() / path;
    }

    // A picture that must exist.
    fs::path picture(const char* key, const fs::path& fallback) {
        // The fallback is returned as given, without a check that it exists; only a picture the
        // user named is looked up.
        const fs::path chosen = path(key);
        if (chosen.empty()) {
            return fallback;
        }
        std::error_code error;
        if (!fs::is_regular_file(chosen, error)) {
            return fs::path(fall_back(key, "names no picture file (" + chosen.string() + ")",
                                      fallback.string()));
        }
        return chosen;
    }

    // "true" or "false" (any case; also 1 or 0).
    bool flag(const char* key, bool fallback) {
        // The fallback goes in as a word, so an absent key runs through the same comparison as a
        // written one. " True " reads as true after trimming and lowering; "yes" gives a warning
        // and the fallback.
        const std::string value =
            QString::fromStdString(text(key, fallback ? "true" : "false")).toLower().toStdString();
        if (value == "true" || value == "1") {
            return true;
        }
        if (value == "false" || value == "0") {
            return false;
        }
        return fall_back(key, "is neither true nor false (\"" + value + "\")",
                         fallback ? "true" : "false") == "true";
    }

    std::string address(const char* key, const std::string& fallback) {
        const std::string value = text(key, fallback);
        const QUrl url(QString::fromStdString(value), QUrl::StrictMode);
        // Both parts are required because QUrl also accepts relative and hostless forms:
        // "localhost/page" has no scheme and "mailto:a" has no host. What is returned is the
        // user's own text, not QUrl's form of it.
        if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty()) {
            return fall_back(key, "is not a web address (\"" + value + "\")", fallback);
        }
        return value;
    }

  private:
    // Hands the fallback back so that a caller can warn and return in one statement.
    std::string fall_back(const char* key, const std::string& problem,
                          const std::string& fallback) {
        warn_("setting " + std::string(key) + " in " + file_.string() + " " + problem +
              "; using \"" + fallback + "\"");
        return fallback;
    }

    QSettings settings_;
    fs::path file_;
    // A reference, so the callback must outlive the reader.
    const Warn& warn_;
};

// The flag is written as a word that SettingsReader::flag() accepts.
void put_print_settings(QSettings& out, const PrintSettings& print) {
    out.setValue("print/after_issue", print.after_issue ? "true" : "false");
    out.setValue("print/printer", QString::fromStdString(print.printer));
}

}  // namespace

fs::path settings_file_path() {
    // The generic location adds no application name, so the path does not depend on what the
    // running program calls itself.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return fs::path(folder.toStdString()) / "kestrune" / "receipt-window.ini";
}

ReceiptSettings default_settings(const fs::path& resource_folder) {
    // The output folder and the print settings are not set here and keep their member defaults.
    ReceiptSettings settings;
    settings.seller = {"範例商行", "12345675", "臺北市中正區範例路1號", "(02)2345-6789"};
    settings.exempt_stamp_picture = resource_folder / "免用統一發票章.png";
    settings.owner_seal_picture = resource_folder / "負責人章.png";
    settings.template_path = resource_folder / "收據範本.docx";
    settings.product_page = "https://receipt.example.com:8443/免用統一發票收據軟體";
    return settings;
}

ReceiptSettings load_settings(const fs::path& file, const fs::path& resource_folder,
                              const Warn& warn) {
    const ReceiptSettings defaults = default_settings(resource_folder);
    std::error_code error;
    // A path that cannot be examined is treated like a missing file: the defaults, without a
    // warning.
    if (!fs::exists(file, error)) {
        return defaults;
    }
    SettingsReader reader(file, warn);
    if (!reader.readable()) {
        warn("the settings file " + file.string() + " cannot be read; using the defaults");
        return defaults;
    }
    // Starts blank rather than as a copy of the defaults, so a field added to ReceiptSettings must
    // also be read here or its default from default_settings() is lost.
    ReceiptSettings settings;
    settings.seller.name = reader.text("seller/name", defaults.seller.name);
    settings.seller.uniform_number =
        reader.text("seller/uniform_number", defaults.seller.uniform_number, true);
    settings.seller.address = reader.text("seller/address", defaults.seller.address, true);
    settings.seller.phone = reader.text("seller/phone", defaults.seller.phone, true);
    settings.exempt_stamp_picture =
        reader.picture("stamps/exempt_stamp", defaults.exempt_stamp_picture);
    settings.owner_seal_picture = reader.picture("stamps/owner_seal", defaults.owner_seal_picture);
    settings.template_path = reader.path("template/path");
    if (settings.template_path.empty()) {
        settings.template_path = defaults.template_path;
    }
    settings.output_folder = reader.path("output/folder");
    settings.product_page = reader.address("product_page/address", defaults.product_page);
    settings.print.after_issue = reader.flag("print/after_issue", defaults.print.after_issue);
    settings.print.printer = reader.text("print/printer", defaults.print.printer, true);
    return settings;
}

void write_settings_if_missing(const fs::path& file, const Warn& warn) {
    std::error_code error;
    if (fs::exists(file, error)) {
        return;
    }
    // The error is not looked at here: without the folder the write fails too, and the status
    // check below reports it.
    fs::create_directories(file.parent_path(), error);
    // The resource folder can be empty because the picture and template paths built from it are
    // not written.
    const ReceiptSettings defaults = default_settings({});
    QSettings out(qt_path(file), QSettings::IniFormat);
    out.setValue("seller/name", QString::fromStdString(defaults.seller.name));
    out.setValue("seller/uniform_number", QString::fromStdString(defaults.seller.uniform_number));
    out.setValue("seller/address", QString::fromStdString(defaults.seller.address));
    out.setValue("seller/phone", QString::fromStdString(defaults.seller.phone));
    for (const char* key :
         {"stamps/exempt_stamp", "stamps/owner_seal", "template/path", "output/folder"}) {
        // path() reads an empty value as unset, so these keys show up for editing without changing
        // anything.
        out.setValue(key, QString());
    }
    out.setValue("product_page/address", QString::fromStdString(defaults.product_page));
    put_print_settings(out, defaults.print);
    // setValue() changes only memory; sync() writes the file now, so that the status tells whether
    // it worked.
    out.sync();
    if (out.status() != QSettings::NoError) {
        warn("cannot write the settings file " + file.string());
    }
}

bool save_print_settings(const fs::path& file, const PrintSettings& print, const Warn& warn) {
    std::error_code error;
    fs::create_directories(file.parent_path(), error);
    // Opening the existing file brings in its other keys, which sync() then writes back beside the
    // two changed here.
    QSettings out(qt_path(file), QSettings::IniFormat);
    put_print_settings(out, print);
    out.sync();
    if (out.status() != QSettings::NoError) {
        warn("cannot write the print settings to " + file.string());
        return false;
    }
    return true;
}

}  // namespace kestrune::receipt
