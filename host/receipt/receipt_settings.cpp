/*
 * Reads and writes the receipt settings, kept as INI text through QSettings. load_settings gives
 * values ready for use, with defaults in place of absent or unusable entries and with paths
 * resolved, while read_settings_values gives the stored texts as they stand. Changes to an
 * existing file go through edit_settings_file, which works on a draft and swaps it in whole;
 * write_settings_if_missing alone writes directly, to a file that was not there. Relative paths
 * count from the settings file's folder, which is how the bare names from keep_picture_copy find
 * their pictures.
 */
#include "host/receipt/receipt_settings.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>
#include <algorithm>
#include <cctype>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include "common/pending_file.h"
#include "host/receipt/book_folders.h"

namespace kestrune::receipt {

namespace {

namespace fs = std::filesystem;

using namespace setting_keys;

QString qt_path(const fs::path& path) {
    return QString::fromStdString(path.string());
}

// The text stored under `key`, trimmed; nullopt when the value is not a text.
std::optional<std::string> stored_text(const QSettings& settings, const char* key) {
    const QVariant value = settings.value(key);
    QString read;
    if (value.typeId() == QMetaType::QString) {
        read = value.toString();
    } else if (value.typeId() == QMetaType::QStringList) {
        // An unquoted value with commas ("臺北市, 中正區") reads as a list: join it again.
        read = value.toStringList().join(", ");
    } else {
        // An absent key ends here as well, since its QVariant is invalid; callers that must tell
        // absent from mistyped ask contains() first.
        return std::nullopt;
    }
    return read.trimmed().toStdString();
}

// Replaces `file` with `bytes` in one step; throws std::system_error naming the file.
void replace_file_contents(const fs::path& file, const QByteArray& bytes) {
    // The size is passed along because picture bytes may contain zeros, which would end a plain C
    // string early.
    kestrune::replace_file(file, std::string_view(bytes.constData(), bytes.size()));
}

QByteArray read_whole_file(const fs::path& file) {
    QFile in(qt_path(file));
    if (!in.open(QIODevice::ReadOnly)) {
        throw std::runtime_error("cannot read " + file.string() + ": " +
                                 in.errorString().toStdString());
    }
    return in.readAll();
}

// Reads and checks one value; each read either returns a usable value or falls back with a
// warning naming the key.
class SettingsReader {
  public:
    // `warn` is kept by reference, so it must outlive the reader; the file path is copied.
    SettingsReader(const fs::path& file, const Warn& warn)
        : settings_(qt_path(file), QSettings::IniFormat), file_(file), warn_(warn) {}

    // False when the file exists but cannot be parsed.
    bool readable() const { return settings_.status() == QSettings::NoError; }

    // An absent key gives the fallback silently, while a value that is present but unusable is
    // warned about. The text is already trimmed, so a value of spaces alone counts as empty, which
    // is accepted only with `may_be_empty`.
    std::string text(const char* key, const std::string& fallback, bool may_be_empty = false) {
        if (!settings_.contains(key)) {
            return fallback;
        }
        const std::optional<std::string> text = stored_text(settings_, key);
        if (!text) {
            return fall_back(key, "is not a text", fallback);
        }
        if (text->empty() && !may_be_empty) {
            return fall_back(key, "is empty", fallback);
        }
        return *text;
    }

    // A path setting (resolve_setting_path); empty when the key is absent or empty.
    fs::path path(const char* key) { return resolve_setting_path(file_, text(key, "", true)); }

    // A picture that must exist.
    fs::path picture(const char* key, const fs::path& fallback) {
        // An absent or empty key chooses the fallback without a warning. The fallback itself is
        // not checked for existence, so the returned path can still name a missing file.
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
        // The fallback travels as text so that both cases share one parser. An empty value is
        // warned about once, in text(), and comes back as "true" or "false", which passes the
        // tests below without a second warning.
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

    // A web address, or empty.
    std::string address(const char* key, const std::string& fallback) {
        // An empty value that is present stays empty and does not bring back the default; only an
        // absent or malformed one does.
        const std::string value = text(key, fallback, true);
        if (value.empty()) {
            return value;
        }
        const QUrl url(QString::fromStdString(value), QUrl::StrictMode);
        // Strict parsing alone accepts relative references: "example/page" is a valid QUrl but has
        // neither scheme nor host, so both are asked for.
        if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty()) {
            return fall_back(key, "is not a web address (\"" + value + "\")", fallback);
        }
        return value;
    }

  private:
    // Returns the fallback so that a caller can warn and return in one statement.
    std::string fall_back(const char* key, const std::string& problem,
                          const std::string& fallback) {
        warn_("setting " + std::string(key) + " in " + file_.string() + " " + problem +
              "; using \"" + fallback + "\"");
        return fallback;
    }

    QSettings settings_;
    fs::path file_;
    const Warn& warn_;
};

constexpr const char* kKnownFolderPath = "path";

// The known folders as `settings` holds them (the texts, trimmed; empty ones left out).
std::vector<std::string> stored_known_folders(QSettings& settings) {
    // `settings` cannot be const, because reading an array moves the QSettings object into that
    // group; endArray must follow before other keys are read, or they would be looked up inside
    // the array.
    std::vector<std::string> folders;
    const int size = settings.beginReadArray(kKnownFolders);
    for (int i = 0; i < size; ++i) {
        settings.setArrayIndex(i);
        if (std::optional<std::string> text = stored_text(settings, kKnownFolderPath);
            text && !text->empty()) {
            folders.push_back(std::move(*text));
        }
    }
    settings.endArray();
    return folders;
}

void put_print_settings(QSettings& out, const PrintSettings& print) {
    // Written as the words "true" and "false", the form that flag() and read_settings_values
    // compare against.
    out.setValue(kPrintAfterIssue, print.after_issue ? "true" : "false");
    out.setValue(kPrinter, QString::fromStdString(print.printer));
}

// Lets `edit` change the keys of `file` and replaces the file in one step: QSettings writes the
// INI text (its quoting is what the readers expect) into a draft that starts as a copy of the
// file, and the draft's bytes then replace the file. Every key `edit` leaves alone stays. Creates
// the folder when missing. Throws std::runtime_error naming the file and the cause.
void edit_settings_file(const fs::path& file, const std::function<void(QSettings&)>& edit) {
    std::error_code error;
    fs::create_directories(file.parent_path(), error);
    if (error) {
        throw std::runtime_error("cannot make the folder " + file.parent_path().string() + ": " +
                                 error.message());
    }
    const QTemporaryDir scratch;
    if (!scratch.isValid()) {
        throw std::runtime_error("cannot make a temporary folder to write " + file.string() + ": " +
                                 scratch.errorString().toStdString());
    }
    const QString draft = scratch.filePath("draft.ini");
    // A missing file, or one QSettings cannot parse, is not copied: the draft then starts empty
    // and the result holds just what `edit` writes. QFile::copy refuses an existing target, which
    // a fresh temporary folder cannot contain.
    if (fs::is_regular_file(file, error) &&
        QSettings(qt_path(file), QSettings::IniFormat).status() == QSettings::NoError &&
        !QFile::copy(qt_path(file), draft)) {
        throw std::runtime_error("cannot read " + file.string());
    }
    {
        QSettings out(draft, QSettings::IniFormat);
        edit(out);
        // sync writes the draft now and makes a failure visible in status(); left to the
        // destructor, the failure would go unreported and the draft could replace the file.
        out.sync();
        if (out.status() != QSettings::NoError) {
            throw std::runtime_error("cannot write the settings for " + file.string());
        }
    }
    // The draft must be read before `scratch` goes out of scope, since its destructor deletes the
    // temporary folder.
    replace_file_contents(file, read_whole_file(fs::path(draft.toStdString())));
}

}  // namespace

fs::path settings_file_path() {
    // GenericConfigLocation contains no application name, so programs with different names reach
    // the same file. On Linux it is usually ~/.config.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return fs::path(folder.toStdString()) / "kestrune" / "receipt-window.ini";
}

// `resource_folder` goes into the three resource paths and nothing else, so callers that need only
// the texts may pass an empty path.
ReceiptSettings default_settings(const fs::path& resource_folder) {
    ReceiptSettings settings;
    settings.seller = {"範例商行", "12345675", "臺北市中正區範例路1號", "(02)2345-6789"};
    settings.exempt_stamp_picture = resource_folder / "免用統一發票章.png";
    settings.owner_seal_picture = resource_folder / "負責人章.png";
    settings.template_path = resource_folder / "收據範本.docx";
    return settings;
}

ReceiptSettings load_settings(const fs::path& file, const fs::path& resource_folder,
                              const Warn& warn) {
    const ReceiptSettings defaults = default_settings(resource_folder);
    std::error_code error;
    // A first run without a file is normal and gives the defaults without a warning, unlike the
    // unreadable file below.
    if (!fs::exists(file, error)) {
        return defaults;
    }
    SettingsReader reader(file, warn);
    if (!reader.readable()) {
        warn("the settings file " + file.string() + " cannot be read; using the defaults");
        return defaults;
    }
    ReceiptSettings settings;
    settings.seller.name = reader.text(kSellerName, defaults.seller.name);
    settings.seller.uniform_number =
        reader.text(kSellerNumber, defaults.seller.uniform_number, true);
    settings.seller.address = reader.text(kSellerAddress, defaults.seller.address, true);
    settings.seller.phone = reader.text(kSellerPhone, defaults.seller.phone, true);
    settings.exempt_stamp_picture = reader.picture(kExemptStamp, defaults.exempt_stamp_picture);
    settings.owner_seal_picture = reader.picture(kOwnerSeal, defaults.owner_seal_picture);
    // Unlike the pictures, the template is not checked for existence here; require_template_file
    // does that when a receipt is issued, so a wrong path fails the receipt and is not silently
    // replaced by the default.
    settings.template_path = reader.path(kTemplate);
    if (settings.template_path.empty()) {
        settings.template_path = defaults.template_path;
    }
    settings.output_folder = reader.path(kOutputFolder);
    // A second QSettings is opened because the reader keeps its own private and offers no access
    // to arrays.
    QSettings stored(qt_path(file), QSettings::IniFormat);
    for (const std::string& folder : stored_known_folders(stored)) {
        settings.known_folders.push_back(resolve_setting_path(file, folder));
    }
    settings.product_page = reader.address(kProductPage, defaults.product_page);
    settings.print.after_issue = reader.flag(kPrintAfterIssue, defaults.print.after_issue);
    settings.print.printer = reader.text(kPrinter, defaults.print.printer, true);
    return settings;
}

void write_settings_if_missing(const fs::path& file, const Warn& warn) {
    std::error_code error;
    if (fs::exists(file, error)) {
        return;
    }
    fs::create_directories(file.parent_path(), error);
    const ReceiptSettings defaults = default_settings({});
    QSettings out(qt_path(file), QSettings::IniFormat);
    // The seller's name is left blank on purpose: needs_seller_setup tests exactly this value.
    // load_settings would meanwhile warn and use the default name.
    out.setValue(kSellerName, QString());
    out.setValue(kSellerNumber, QString::fromStdString(defaults.seller.uniform_number));
    out.setValue(kSellerAddress, QString::fromStdString(defaults.seller.address));
    out.setValue(kSellerPhone, QString::fromStdString(defaults.seller.phone));
    // Blank paths mean "use the default" to load_settings, so the file does not tie itself to one
    // resource folder.
    for (const char* key : {kExemptStamp, kOwnerSeal, kTemplate, kOutputFolder}) {
        out.setValue(key, QString());
    }
    out.setValue(kProductPage, QString::fromStdString(defaults.product_page));
    put_print_settings(out, defaults.print);
    out.sync();
    if (out.status() != QSettings::NoError) {
        warn("cannot write the settings file " + file.string());
    }
}

// Failures become a warning and false, whereas save_settings_values lets the same exceptions reach
// its caller.
bool save_print_settings(const fs::path& file, const PrintSettings& print, const Warn& warn) {
    try {
        edit_settings_file(file, [&print](QSettings& out) { put_print_settings(out, print); });
        return true;
    } catch (const std::exception& failure) {
        warn("cannot write the print settings: " + std::string(failure.what()));
        return false;
    }
}

bool remember_known_folder(const fs::path& file, const fs::path& given, const Warn& warn) {
    const fs::path folder = folder_key(given);
    // Stored texts are resolved and passed through folder_key before comparing, so a relative
    // entry matches the same folder given as an absolute path.
    const auto known = [&](QSettings& settings) {
        const std::vector<std::string> folders = stored_known_folders(settings);
        return std::any_of(folders.begin(), folders.end(), [&](const std::string& stored) {
            return folder_key(resolve_setting_path(file, stored)) == folder;
        });
    };
    {
        std::error_code error;
        QSettings current(qt_path(file), QSettings::IniFormat);
        // This first look avoids rewriting the file when the folder is already listed, the usual
        // case after the first receipt.
        if (fs::is_regular_file(file, error) && known(current)) {
            return true;
        }
    }
    try {
        edit_settings_file(file, [&](QSettings& out) {
            // Asked again on the draft, because another program may have added the folder since
            // the first look.
            if (known(out)) {
                return;
            }
            std::vector<std::string> folders = stored_known_folders(out);
            folders.push_back(folder.string());
            // The whole array is removed first so that no old element survives beyond the new
            // size. With two stored elements, one of them blank, the list holds one text; the new
            // folder makes it two, and the array is written again with size 2.
            out.remove(kKnownFolders);
            out.beginWriteArray(kKnownFolders, static_cast<int>(folders.size()));
            for (std::size_t i = 0; i < folders.size(); ++i) {
                out.setArrayIndex(static_cast<int>(i));
                out.setValue(kKnownFolderPath, QString::fromStdString(folders[i]));
            }
            out.endArray();
        });
        return true;
    } catch (const std::exception& failure) {
        warn("cannot remember the receipt folder " + folder.string() + ": " + failure.what());
        return false;
    }
}

bool needs_seller_setup(const fs::path& file) {
    // Also true when the file is missing or unreadable, because read_settings_values then returns
    // empty values.
    return read_settings_values(file).seller.name.empty();
}

fs::path resolve_setting_path(const fs::path& file, const std::string& value) {
    if (value.empty()) {
        return {};
    }
    const fs::path path(value);
    // For a settings file /c/k/window.ini, "seal.png" becomes /c/k/seal.png, while "/p/seal.png"
    // stays as it is.
    return path.is_absolute() ? path : file.parent_path() / path;
}

SettingsValues read_settings_values(const fs::path& file) {
    SettingsValues values;
    std::error_code error;
    if (!fs::is_regular_file(file, error)) {
        return values;
    }
    const QSettings settings(qt_path(file), QSettings::IniFormat);
    if (settings.status() != QSettings::NoError) {
        return values;
    }
    const auto read = [&settings](const char* key) {
        // An absent key and a value that is not text both read as empty here, with no warning and
        // no default.
        return stored_text(settings, key).value_or("");
    };
    values.seller = {read(kSellerName), read(kSellerNumber), read(kSellerAddress),
                     read(kSellerPhone)};
    values.exempt_stamp = read(kExemptStamp);
    values.owner_seal = read(kOwnerSeal);
    values.template_path = read(kTemplate);
    values.output_folder = read(kOutputFolder);
    const QString after_issue = QString::fromStdString(read(kPrintAfterIssue)).toLower();
    // Anything but "true" or "1" counts as false, including an absent key; flag() would give the
    // default there.
    values.print = {after_issue == "true" || after_issue == "1", read(kPrinter)};
    return values;
}

void save_settings_values(const fs::path& file, const SettingsValues& values) {
    edit_settings_file(file, [&values](QSettings& out) {
        const auto write = [&out](const char* key, const std::string& value) {
            out.setValue(key, QString::fromStdString(value));
        };
        write(kSellerName, values.seller.name);
        write(kSellerNumber, values.seller.uniform_number);
        write(kSellerAddress, values.seller.address);
        write(kSellerPhone, values.seller.phone);
        write(kExemptStamp, values.exempt_stamp);
        write(kOwnerSeal, values.owner_seal);
        write(kTemplate, values.template_path);
        write(kOutputFolder, values.output_folder);
        put_print_settings(out, values.print);
        // The product page is not part of SettingsValues, so a stored one is kept, even an empty
        // one, and the default is written only when the key is absent. The known folders are
        // likewise untouched.
        if (!out.contains(kProductPage)) {
            write(kProductPage, default_settings({}).product_page);
        }
    });
}

std::string keep_picture_copy(const fs::path& file, const fs::path& picture,
                              const std::string& name) {
    // The picture is read whole before anything is written, so choosing the copy already kept
    // beside the settings file works too.
    const QByteArray bytes = read_whole_file(picture);
    std::string extension = picture.extension().string();
    for (char& c : extension) {
        // tolower is undefined for negative values, which a plain char may hold for bytes above
        // 127, hence the cast.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    const QByteArray digest = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
    // The name follows the content: a picture A.PNG whose SHA-256 begins e3b0c442, kept as
    // "stamp", becomes "stamp-e3b0c442.png". The same picture gives the same name again, while a
    // changed one gets a new name and leaves the copy the settings still point to intact.
    const std::string copy_name = name + "-" + digest.left(8).toStdString() + extension;
    std::error_code error;
    fs::create_directories(file.parent_path(), error);
    replace_file_contents(file.parent_path() / copy_name, bytes);
    return copy_name;
}

// Call this after the settings name `kept`; done earlier, a failed save would leave them pointing
// at a deleted picture. Errors are ignored, so a copy that cannot be removed simply stays.
void remove_picture_copies(const fs::path& file, const std::string& name, const std::string& kept) {
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(file.parent_path(), error)) {
        const std::string entry_name = entry.path().filename().string();
        // The hyphen keeps "seal" from matching "seals-1.png", but "seal-big-1.png" does match, so
        // no name in use may extend another with a hyphen.
        if (entry_name.starts_with(name + "-") && entry_name != kept &&
            entry.is_regular_file(error)) {
            fs::remove(entry.path(), error);
        }
    }
}

}  // namespace kestrune::receipt
