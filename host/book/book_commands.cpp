#include "host/book/book_commands.h"

#include <QApplication>
#include <QIcon>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "Panekit/appearance.h"
#include "host/book/book_csv.h"
#include "host/book/receipt_book.h"
#include "host/book/receipt_book_window.h"
#include "host/platform/pause_points.h"
#include "host/platform/stop_signals.h"
#include "host/print/receipt_printer.h"
#include "host/receipt/book_folders.h"
#include "host/receipt/receipt_issuer.h"

namespace kestrune::receipt {

namespace {

namespace fs = std::filesystem;

// Reads the options of --export; prints what is wrong and returns nullopt when they are not right.
struct ExportOptions {
    DateRange range;
    fs::path out;
};

std::optional<ExportOptions> read_export_options(const std::vector<std::string_view>& arguments) {
    ExportOptions options;
    bool has_out = false;
    for (std::size_t i = 0; i < arguments.size(); i += 2) {
        const std::string_view option = arguments[i];
        if (option != "--from" && option != "--to" && option != "--out") {
            std::cerr << "kestrune-receipt: --export does not take \"" << option << "\"\n";
            return std::nullopt;
        }
        if (i + 1 == arguments.size()) {
            std::cerr << "kestrune-receipt: " << option << " needs a value\n";
            return std::nullopt;
        }
        const std::string_view value = arguments[i + 1];
        if (option == "--out") {
            options.out = fs::path(std::string(value));
            has_out = !value.empty();
            continue;
        }
        const std::optional<std::chrono::year_month_day> date = read_iso_date(value);
        if (!date) {
            std::cerr << "kestrune-receipt: " << option << " \"" << value
                      << "\" is not a date (YYYY-MM-DD)\n";
            return std::nullopt;
        }
        (option == "--from" ? options.range.from : options.range.to) = date;
    }
    if (!has_out) {
        std::cerr << "kestrune-receipt: --export needs --out FILE.csv\n";
        return std::nullopt;
    }
    return options;
}

}  // namespace

int run_book_window(int& argc, char** argv, const ReceiptSettings& settings,
                    const fs::path& settings_file, const fs::path& resource_folder,
                    const Warn& warn) {
    QApplication application(argc, argv);
    panekit::set_dark_blue_appearance();
    QApplication::setWindowIcon(
        QIcon(QString::fromStdString((resource_folder / "格式範本" / "logo.png").string())));

    RealBookDesktop desktop;
    ReceiptPrinter printer(settings.print, warn);
    // The issuer (and its office) starts with the first request issued again.
    std::unique_ptr<ReceiptIssuer> issuer;
    const auto reissue = [&](const channels::ReceiptRequest& request, const std::string& id) {
        if (!issuer) {
            issuer = std::make_unique<ReceiptIssuer>(settings, warn, settings_file);
        }
        const IssuedReceipt issued = issuer->issue(request, id);
        printer.after_issue(issued);
        return issued;
    };
    ReceiptBookWindow book(book_folders(settings), desktop, printer, reissue, settings_file, warn);
    // A stop signal closes the book; a receipt being issued again is finished first.
    const StopSignals stop([&application](int) {
        QMetaObject::invokeMethod(
            &application, [] { QApplication::closeAllWindows(); }, Qt::QueuedConnection);
    });
    book.show();
    pause_point("book");
    return QApplication::exec();
}

int run_export(const std::vector<std::string_view>& arguments, const ReceiptSettings& settings,
               const Warn& warn, std::string_view usage) {
    const std::optional<ExportOptions> options = read_export_options(arguments);
    if (!options) {
        std::cerr << usage;
        return 2;
    }
    try {
        const std::vector<BookEntry> entries = read_receipt_book(book_folders(settings), warn);
        std::vector<const BookEntry*> rows;
        for (const BookEntry& entry : entries) {
            if (options->range.contains(entry.date)) {
                rows.push_back(&entry);
            }
        }
        write_book_csv(options->out, rows);
    } catch (const std::exception& failure) {
        std::cerr << "kestrune-receipt: " << failure.what() << std::endl;
        return 1;
    }
    return 0;
}

}  // namespace kestrune::receipt
