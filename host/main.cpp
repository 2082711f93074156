// kestrune-receipt: the receipt program.
//
//   kestrune-receipt                      opens the receipt window; each press of "輸出單據"
//                                         issues a receipt into the output folder
//   kestrune-receipt --request FILE.json  issues one receipt from a request in JSON without a
//                                         window and prints the paths of the .docx and the .pdf
//   kestrune-receipt --request FILE...    issues a receipt per file, one outcome line each
//   kestrune-receipt --request -          issues one receipt from the request on standard input
//   kestrune-receipt --requests -         issues a receipt per line of standard input (JSON lines)
//   kestrune-receipt --settings           opens 賣方設定, the seller settings dialog, alone
//   kestrune-receipt --book               opens 收據簿, the receipt book of the output folder
//   kestrune-receipt --export [--from D] [--to D] [--out FILE.csv|FILE.xlsx] [--pdfs FILE.zip]
//                                         writes the receipts of those dates as CSV or as an
//                                         Excel workbook, and their PDFs in a zip
//   kestrune-receipt --backup FILE.tar.zst   writes the settings, stamps, template and receipt
//                                         folders into one archive (host/backup/shop_backup.h)
//   kestrune-receipt --restore FILE.tar.zst  puts them back where they were, into an empty place
//   kestrune-receipt --void NUMBER --reason TEXT
//                                         voids (作廢) the receipt NUMBER, keeping it on record
//   kestrune-receipt --reissue NUMBER-OR-ID
//                                         issues a voided receipt or a failed request again, once
//
// The first argument names what the program does; what follows is read with
// common/command_line.h ("--" ends the options: `--request -- --x.json`). Whatever it does, the
// exit status is 1 when standard output did not take what was written to it.
//
// Without arguments, on the first start (no settings file, or no seller name in it) 賣方設定
// opens before the window; closed without saving, the program ends without a window.
//
// Issuing without a window (--request, --requests, --reissue) needs a seller someone saved (the
// same rule as the first start); until then it is refused (host/receipt/seller_required.h).
//
// Exit status: 0 done; 1 the receipt (or the window, or one of several requests) failed; 2 bad
// arguments, a malformed request (the message names the key at fault) or no seller saved yet
// (nothing is issued); 128 + the signal's number when SIGTERM, SIGINT or SIGHUP came before the
// receipt began. Several requests: see host/request_runs.h.
//
// SIGTERM, SIGINT and SIGHUP (logout, shutdown, Ctrl-C) stop the program without damage: a
// receipt in hand is finished first. Without a window the program then ends (with several
// requests, before the next one); with one, the window is closed as if the operator closed it,
// and the requests it sent are issued first.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "common/command_line.h"
#include "common/help_version.h"
#include "common/standard_streams.h"
#include "host/backup/shop_backup.h"
#include "host/book/book_commands.h"
#include "host/desktop/desktop_session.h"
#include "host/desktop/window_start.h"
#include "host/platform/install_layout.h"
#include "host/platform/program_application.h"
#include "host/platform/program_log.h"
#include "host/platform/stop_signals.h"
#include "host/print/receipt_printer.h"
#include "host/receipt/folder_move.h"
#include "host/receipt/receipt_issuer.h"
#include "host/receipt/receipt_settings.h"
#include "host/receipt/seller_required.h"
#include "host/request_runs.h"

namespace {

namespace fs = std::filesystem;
using namespace kestrune::receipt;

constexpr const char* kUsage =
    "usage: kestrune-receipt                      open the receipt window\n"
    "       kestrune-receipt --request FILE.json  issue one receipt without a window\n"
    "       kestrune-receipt --request FILE...    issue a receipt per file, one outcome line each\n"
    "       kestrune-receipt --requests -         issue a receipt per line of standard input\n"
    "       kestrune-receipt --book               open the receipt book (收據簿)\n"
    "       kestrune-receipt --export [--from YYYY-MM-DD] [--to YYYY-MM-DD] --out FILE.csv\n"
    "                                             write the receipts as CSV without a window\n"
    "                                             (--out FILE.xlsx: as an Excel workbook;\n"
    "                                             --pdfs FILE.zip: their PDFs and the CSV)\n"
    "       kestrune-receipt --backup FILE.tar.zst  back up settings, stamps, template, receipts\n"
    "       kestrune-receipt --restore FILE.tar.zst restore a backup into an empty place\n"
    "       kestrune-receipt --void NUMBER --reason TEXT\n"
    "                                             void (作廢) the receipt NUMBER (20261217-003)\n"
    "       kestrune-receipt --reissue NUMBER-OR-ID\n"
    "                                             issue a voided receipt or a failed request "
    "again\n"
    "       kestrune-receipt --settings           set the seller's details (賣方設定)\n"
    "       kestrune-receipt --help               show this text\n"
    "       kestrune-receipt --version            show the version\n";

// --settings: the seller settings dialog alone.
int open_settings(int& argc, char** argv, const fs::path& program, const Warn& warn) {
    if (!has_display("賣方設定")) {
        return 1;
    }
    try {
        const ProgramApplication application(argc, argv, warn);
        run_settings_dialog(desktop_setup(program, warn));
    } catch (const std::exception& failure) {
        std::cerr << "kestrune-receipt: " << failure.what() << std::endl;
        return 1;
    }
    return 0;
}

// --backup FILE: 0 written, 1 not (the reason on standard error; no file left behind).
int run_backup(std::string_view archive, const fs::path& settings_file,
               const ReceiptSettings& settings, const fs::path& shipped_resources) {
    try {
        write_shop_backup(fs::path(std::string(archive)), settings_file, settings,
                          shipped_resources);
    } catch (const std::exception& failure) {
        std::cerr << "kestrune-receipt: " << failure.what() << std::endl;
        return 1;
    }
    return 0;
}

// --restore FILE: 0 restored (each file's path on standard output), 1 not.
int run_restore(std::string_view archive) {
    try {
        for (const fs::path& file : restore_shop_backup(fs::path(std::string(archive)))) {
            std::cout << file.string() << '\n';
        }
    } catch (const std::exception& failure) {
        std::cerr << "kestrune-receipt: " << failure.what() << std::endl;
        return 1;
    }
    return 0;
}

// The modes of the program, each named by the first argument.
enum class Mode { request, lines, book, export_, settings, void_, reissue, backup, restore };

struct Command {
    Mode mode;
    std::vector<std::string> operands;        // --request's files; --reissue's, --backup's and
                                              // --restore's one operand
    std::vector<std::string_view> following;  // what --export and --void read themselves
};

// The command line read: the Command, or the exit status when it is answered (--help, --version)
// or refused (the problem and kUsage on stderr, 2).
// REQUIRES: at least one argument (without any, the program opens the window: run()).
std::variant<Command, int> read_command(const std::vector<std::string_view>& arguments) {
    kestrune::CommandLine command_line("kestrune-receipt", kUsage);
    if (kestrune::is_help_argument(arguments[0]) || arguments[0] == "--version") {
        if (arguments.size() > 1) {
            return command_line.refuse("\"" + std::string(arguments[0]) +
                                       "\" takes no further argument");
        }
        return *kestrune::answer_help_or_version(arguments[0], "kestrune-receipt", kUsage);
    }
    struct Known {
        std::string_view name;
        Mode mode;
        std::size_t operands;    // how many it takes: 0, 1, or kMany (at least one)
        std::string_view needs;  // what it needs when it takes an operand, for the message
    };
    constexpr std::size_t kMany = SIZE_MAX;
    constexpr std::array kModes = {
        Known{"--request", Mode::request, kMany, "a FILE"},
        Known{"--requests", Mode::lines, 1, "-"},
        Known{"--book", Mode::book, 0, ""},
        Known{"--export", Mode::export_, 0, ""},
        Known{"--settings", Mode::settings, 0, ""},
        Known{"--void", Mode::void_, 0, ""},
        Known{"--reissue", Mode::reissue, 1, "a NUMBER-OR-ID"},
        Known{"--backup", Mode::backup, 1, "a FILE.tar.zst"},
        Known{"--restore", Mode::restore, 1, "a FILE.tar.zst"},
    };
    const auto known = std::find_if(kModes.begin(), kModes.end(),
                                    [&](const Known& k) { return k.name == arguments[0]; });
    if (known == kModes.end()) {
        // With nothing declared, the reader names the first word as it names any it does not take.
        if (const auto refused = command_line.parse(arguments)) {
            return *refused;
        }
        return command_line.refuse("\"--\" ends options, but none came before it");
    }
    Command command{known->mode, {}, {arguments.begin() + 1, arguments.end()}};
    if (known->mode == Mode::export_ || known->mode == Mode::void_) {
        return command;
    }
    if (known->operands > 0) {
        command_line.operands(command.operands);
    }
    if (const auto refused = command_line.parse(command.following)) {
        return *refused;
    }
    if (known->operands > 0 && command.operands.empty()) {
        return command_line.refuse(std::string(known->name) + " needs " +
                                   std::string(known->needs));
    }
    if (known->operands == 1 && command.operands.size() > 1) {
        return command_line.refuse("unexpected argument \"" + command.operands[1] + "\"");
    }
    if (known->mode == Mode::lines && !kestrune::names_standard_stream(command.operands[0])) {
        return command_line.refuse("--requests reads standard input only: --requests -");
    }
    if (known->mode == Mode::request &&
        std::ranges::count_if(command.operands, kestrune::names_standard_stream) > 1) {
        return command_line.refuse("--request reads standard input (-) once at most");
    }
    return command;
}

int run(int argc, char** argv) {
    if (argc <= 1) {
        return start_receipt_window(argc, argv);
    }
    const Warn warn = log_warning;  // stderr and the log file (host/platform/program_log.h)

    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    const auto read = read_command(arguments);
    if (const int* answered = std::get_if<int>(&read)) {
        return *answered;
    }
    const Command& command = std::get<Command>(read);
    const bool request_mode = command.mode == Mode::request;
    const bool lines_mode = command.mode == Mode::lines;
    const bool book_mode = command.mode == Mode::book;
    const bool export_mode = command.mode == Mode::export_;
    const bool void_mode = command.mode == Mode::void_;
    const bool reissue_mode = command.mode == Mode::reissue;
    const bool backup_mode = command.mode == Mode::backup;
    const bool restore_mode = command.mode == Mode::restore;

    fs::path program;
    try {
        program = program_file();
    } catch (const fs::filesystem_error& error) {
        std::cerr << "kestrune-receipt: cannot find its own file: " << error.what() << std::endl;
        return 1;
    }
    if (restore_mode) {  // before anything is written, so the place stays empty
        return run_restore(command.operands[0]);
    }
    const fs::path settings_file = settings_file_path();
    write_settings_if_missing(settings_file, warn);
    if ((request_mode || lines_mode || reissue_mode) &&
        refuse_without_saved_seller(settings_file, std::cerr)) {
        return 2;
    }
    // Read once here. 賣方設定 reads them again with its warnings, so for it they are read quietly.
    const ReceiptSettings settings =
        load_settings(settings_file, resource_folder(program),
                      command.mode == Mode::settings ? Warn([](const std::string&) {}) : warn);
    // A move of the receipts to another folder that was cut short is finished before anything
    // reads or writes a receipt folder.
    finish_folder_moves(settings, warn);
    if (backup_mode) {
        return run_backup(command.operands[0], settings_file, settings, resource_folder(program));
    }
    if (export_mode || book_mode || void_mode || reissue_mode) {
        if (export_mode) {
            return run_export(command.following, settings, warn, kUsage);
        }
        if (void_mode) {
            return run_void(command.following, settings, warn, kUsage);
        }
        if (reissue_mode) {
            return run_reissue(command.operands[0], settings, warn);
        }
        return has_display("the receipt book")
                   ? run_book_window(argc, argv, settings, settings_file, resource_folder(program),
                                     warn)
                   : 1;
    }
    if (request_mode || lines_mode) {
        ReceiptIssuer issuer(settings, warn, settings_file);
        ReceiptPrinter printer(settings.print, warn);
        const StopSignals stop([](int) {});  // the receipt in hand is finished regardless
        if (lines_mode) {
            return issue_request_lines(issuer, printer, stop);
        }
        const std::vector<fs::path> files(command.operands.begin(), command.operands.end());
        return files.size() == 1 ? issue_request_file(files.front(), issuer, printer, stop)
                                 : issue_request_files(files, issuer, printer, stop);
    }
    return open_settings(argc, argv, program, warn);
}

}  // namespace

// The whole program as the parts module's entry: the program file (host/program_main.cpp) starts
// the window itself and calls this for every start with arguments.
extern "C" __attribute__((visibility("default"))) int kestrune_receipt_commands(int argc,
                                                                                char** argv) {
    return kestrune::finish_standard_output("kestrune-receipt", run(argc, argv));
}
