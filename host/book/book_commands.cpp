/*
 * Carries out the receipt book's commands: showing its window, exporting its rows, voiding a
 * receipt and issuing one again. They work on the folders book_folders() gives, and the last three
 * read the journals there before they act. Those three return an exit status, with 2 for a request
 * that is refused and 1 for work that failed; results go to standard output and explanations to
 * standard error, so the output can be piped. The window and the reissue command both hand issue()
 * a check that may still refuse the request.
 */
#include "host/book/book_commands.h"

#include <QApplication>
#include <QGuiApplication>
#include <QIcon>
#include <algorithm>
#include <cctype>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "Panekit/appearance.h"
#include "common/command_line.h"
#include "common/standard_streams.h"
#include "host/book/book_csv.h"
#include "host/book/book_pdf_zip.h"
#include "host/book/book_xlsx.h"
#include "host/book/receipt_book.h"
#include "host/book/receipt_book_window.h"
#include "host/book/receipt_void.h"
#include "host/platform/pause_points.h"
#include "host/platform/program_application.h"
#include "host/platform/stop_signals.h"
#include "host/print/receipt_printer.h"
#include "host/receipt/book_folders.h"
#include "host/receipt/receipt_issuer.h"

namespace kestrune::receipt {

namespace {

namespace fs = std::filesystem;

// True for a name ending in ".xlsx", in any case.
bool is_xlsx_file(const fs::path& file) {
    // The lambda takes an unsigned char because std::tolower is undefined for negative values,
    // which a plain char holds for non-ASCII bytes. Only the last extension counts: "book.XLSX"
    // passes, "book.xlsx.csv" does not.
    std::string extension = file.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".xlsx";
}

// What --export was asked to write.
struct ExportOptions {
    DateRange range;
    fs::path out;   // the CSV, or the workbook when it ends in ".xlsx"; "-": the CSV on standard
                    // output; empty when not asked
    fs::path pdfs;  // the zip of PDFs; empty when not asked
};

// Reads the options of --export; returns the exit status 2 after what is wrong and `usage` on
// standard error when they are not right.
std::variant<ExportOptions, int> read_export_options(const std::vector<std::string_view>& arguments,
                                                     std::string_view usage) {
    CommandLine command_line("kestrune-receipt", std::string(usage));
    std::optional<std::string> from, to, out, pdfs;
    // These calls only say where each value goes; the optionals are filled by parse(), so nothing
    // may read them before it.
    command_line.value("--from", "date", from);
    command_line.value("--to", "date", to);
    command_line.value("--out", "FILE", out);
    command_line.value("--pdfs", "FILE", pdfs);
    if (const auto refused = command_line.parse(arguments)) {
        return *refused;
    }
    ExportOptions options;
    // Ties an option's name to its text and to the date it fills, so both ends go through the same
    // checks. The pointers lead to locals of this function, and *end.text is the optional,
    // **end.text the string in it.
    struct End {
        const char* option;
        const std::optional<std::string>* text;
        std::optional<std::chrono::year_month_day>* date;
    };
    for (const End& end :
         {End{"--from", &from, &options.range.from}, End{"--to", &to, &options.range.to}}) {
        // An end that was not given stays empty in the range.
        if (!*end.text) {
            continue;
        }
        *end.date = read_iso_date(**end.text);
        if (!*end.date) {
            return command_line.refuse(std::string(end.option) + " \"" + **end.text +
                                       "\" is not a date (YYYY-MM-DD)");
        }
    }
    // One of the two is enough; with both, run_export writes both from the same rows.
    if (!out && !pdfs) {
        return command_line.refuse(
            "--export needs --out FILE.csv, --out FILE.xlsx or --pdfs FILE.zip");
    }
    if (pdfs && names_standard_stream(*pdfs)) {
        return command_line.refuse(
            "--pdfs writes a zip, which is not written to standard output: name a FILE.zip");
    }
    // Checked only when both ends are given. Equal ends pass, while 2024-05-02 to 2024-05-01 is
    // refused here instead of giving an empty export.
    if (options.range.from && options.range.to && *options.range.from > *options.range.to) {
        return command_line.refuse("--from " + iso_date(*options.range.from) +
                                   " is later than --to " + iso_date(*options.range.to) +
                                   ": no receipt can be in that range");
    }
    // An empty path stands for "not asked", which run_export tests with empty().
    options.out = out.value_or("");
    options.pdfs = pdfs.value_or("");
    return options;
}

// Writes `file` with `write`; says so when it replaced a file that was there.
void write_export(const fs::path& file, const std::vector<const BookEntry*>& rows,
                  void (*write)(const fs::path&, const std::vector<const BookEntry*>&)) {
    std::error_code error;
    // Has to be asked before the write, after which the file is there in either case. The notice
    // comes after it, so a write that throws does not claim to have replaced anything.
    const bool existed = fs::exists(file, error);
    write(file, rows);
    if (existed) {
        std::cerr << "kestrune-receipt: replaced the existing " << file.string() << std::endl;
    }
}

}  // namespace

// argc is taken by reference because Qt's application object goes on referring to it for as long
// as it lives.
int run_book_window(int& argc, char** argv, const ReceiptSettings& settings,
                    const fs::path& settings_file, const fs::path& resource_folder,
                    const Warn& warn) {
    // A stop signal closes the book; a receipt being issued again is finished first.
    const ProgramApplication application(argc, argv, warn);
    panekit::set_dark_blue_appearance();
    QApplication::setWindowIcon(
        QIcon(QString::fromStdString((resource_folder / "格式範本" / "logo.png").string())));

    // The desktop, printer, issuer and reissue are declared before the window; locals are
    // destroyed in reverse order, so they outlive it.
    RealBookDesktop desktop;
    ReceiptPrinter printer(settings.print, warn);
    // The issuer (and its office) starts with the first request issued again.
    std::unique_ptr<ReceiptIssuer> issuer;
    const auto reissue = [&](const channels::ReceiptRequest& request, const std::string& id) {
        // Later requests use the same issuer, so its start is paid for once per window.
        if (!issuer) {
            issuer = std::make_unique<ReceiptIssuer>(settings, warn, settings_file);
        }
        const std::vector<fs::path> folders = book_folders(settings);
        // When the check or the issuing throws, after_issue() is not reached, so nothing is
        // printed for a receipt that was not issued.
        const IssuedReceipt issued =
            issuer->issue(request, id, [&] { refuse_unless_reissuable(folders, id, warn); });
        printer.after_issue(issued);
        return issued;
    };
    ReceiptBookWindow book(book_folders(settings), desktop, printer, reissue, settings_file, warn);
    book.show();
    pause_point("book");
    // Blocks until the application quits; the objects above stay alive until then.
    return QApplication::exec();
}

int run_export(const std::vector<std::string_view>& arguments, const ReceiptSettings& settings,
               const Warn& warn, std::string_view usage) {
    const auto read = read_export_options(arguments, usage);
    // An int in the variant is an exit status whose message has already been written, so it is
    // passed on as it is.
    if (const int* refused = std::get_if<int>(&read)) {
        return *refused;
    }
    const ExportOptions* options = &std::get<ExportOptions>(read);
    try {
        const std::vector<BookEntry> entries = read_receipt_book(book_folders(settings), warn);
        // The rows point into `entries`, which therefore has to stay unchanged and alive until the
        // last write below.
        std::vector<const BookEntry*> rows;
        for (const BookEntry& entry : entries) {
            if (options->range.contains(entry.date)) {
                rows.push_back(&entry);
            }
        }
        // Standard output gets the CSV; the workbook is chosen by extension, and only for a named
        // file.
        if (names_standard_stream(options->out.string())) {
            std::cout << book_csv(rows);
        } else if (!options->out.empty()) {
            write_export(options->out, rows,
                         is_xlsx_file(options->out) ? write_book_xlsx : write_book_csv);
        }
        // Not an else: the zip is written in addition to --out. If it fails, the file written
        // above stays and the status is 1.
        if (!options->pdfs.empty()) {
            write_export(options->pdfs, rows, write_book_pdf_zip);
        }
    } catch (const std::exception& failure) {
        std::cerr << "kestrune-receipt: " << failure.what() << std::endl;
        return 1;
    }
    return 0;
}

int run_void(const std::vector<std::string_view>& arguments, const ReceiptSettings& settings,
             const Warn& warn, std::string_view usage) {
    CommandLine command_line("kestrune-receipt", std::string(usage));
    std::optional<std::string> number, reason;
    command_line.operand(number);
    command_line.value("--reason", "TEXT", reason);
    if (const auto refused = command_line.parse(arguments)) {
        return *refused;
    }
    // parse() accepts a command line without them, so their presence is checked here, before
    // number and reason are dereferenced below.
    if (!number || !reason) {
        return command_line.refuse("--void needs a receipt number and --reason TEXT");
    }
    // The mark is drawn with Qt's fonts, which need an application object; no window is shown,
    // so none needs a display.
    static int argc = 3;
    // Writable static arrays, because Qt takes char** and may keep using it. argc counts the three
    // arguments, not the closing nullptr that argv carries by convention.
    static char name[] = "kestrune-receipt";
    static char platform[] = "-platform";
    static char offscreen[] = "offscreen";
    static char* argv[] = {name, platform, offscreen, nullptr};
    const QGuiApplication application(argc, argv);
    try {
        // The folder of the book that holds the number (the current one when none does: the
        // void then says the number is unknown).
        fs::path folder = receipt_book_folder(settings);
        for (const BookEntry& entry : read_receipt_book(book_folders(settings), warn)) {
            // An entry may carry the number without having a receipt, so the outcome is tested
            // too. The first match wins.
            if (has_receipt(entry.outcome) && entry.number == *number) {
                // Copied out, because the entries last only as long as the loop.
                folder = entry.folder;
                break;
            }
        }
        const VoidedReceipt voided = void_receipt(folder, *number, *reason, warn);
        std::cout << voided.pdf.string() << std::endl;
    } catch (const VoidRefused& refused) {
        // A refusal gives 2, a failure 1. This handler has to stay ahead of the one for
        // std::exception, which could otherwise take the refusal.
        std::cerr << "kestrune-receipt: not voided: " << refused.what() << std::endl;
        return 2;
    } catch (const std::exception& failure) {
        std::cerr << "kestrune-receipt: the receipt was not voided: " << failure.what()
                  << std::endl;
        return 1;
    }
    return 0;
}

int run_reissue(std::string_view reference, const ReceiptSettings& settings, const Warn& warn) {
    const std::vector<fs::path> folders = book_folders(settings);
    std::optional<channels::ReceiptRequest> request;
    std::string id;
    try {
        const std::vector<BookEntry> book = read_receipt_book(folders, warn);
        // The reference may be a request's id or a receipt's number; the number counts only for an
        // entry that has a receipt. The first entry that fits is taken.
        const auto entry = std::find_if(book.begin(), book.end(), [&](const BookEntry& candidate) {
            return candidate.id == reference ||
                   (has_receipt(candidate.outcome) && candidate.number == reference);
        });
        if (entry == book.end()) {
            // front() needs at least one folder in the list.
            std::cerr << "kestrune-receipt: no receipt or request \"" << reference
                      << "\" in the journals of " << folders.front().string()
                      << (folders.size() > 1 ? " and the book's other folders" : "") << std::endl;
            return 2;
        }
        // An empty text means there is no objection. Asking here answers a hopeless request before
        // an issuer is started; the check passed to issue() below still decides.
        if (const std::string refusal = reissue_refusal(*entry); !refusal.empty()) {
            std::cerr << "kestrune-receipt: not issued again: " << refusal << std::endl;
            return 2;
        }
        // The entry's own id is kept, since the reference may have been a number. It and the
        // request are declared outside the try because the entry ends with `book`.
        id = entry->id;
        request = journalled_request(entry->folder, id, warn);
    } catch (const std::exception& failure) {
        std::cerr << "kestrune-receipt: " << failure.what() << std::endl;
        return 1;
    }
    // A different case from the unknown reference above: the entry exists, but no request could be
    // read back for it, so this is a failure (1), not a refusal (2).
    if (!request) {
        std::cerr << "kestrune-receipt: the journal holds no readable request " << id
                  << " to issue again" << std::endl;
        return 1;
    }
    pause_point("reissue");
    // Created only now, so that the early returns above never start an issuer.
    ReceiptIssuer issuer(settings, warn);
    ReceiptPrinter printer(settings.print, warn);
    // The object needs its name: an unnamed temporary would be destroyed at the end of this
    // statement, before the receipt is issued.
    const StopSignals stop([](int) {});  // the receipt in hand is finished regardless
    try {
        // Looked at again once the folder is held: another program may have issued it meanwhile.
        const IssuedReceipt issued =
            issuer.issue(*request, id, [&] { refuse_unless_reissuable(folders, id, warn); });
        printer.after_issue(issued);
        // Two lines, the .docx first and then the PDF, written only once the receipt has been
        // issued and passed to the printer.
        std::cout << issued.docx.string() << '\n' << issued.pdf.string() << std::endl;
    } catch (const ReissueRefused& refused) {
        std::cerr << "kestrune-receipt: not issued again: " << refused.what() << std::endl;
        return 2;
    } catch (const ReceiptFailure& failure) {
        std::cerr << "kestrune-receipt: the receipt was not issued: " << failure.what()
                  << std::endl;
        return 1;
    }
    return 0;
}

}  // namespace kestrune::receipt
