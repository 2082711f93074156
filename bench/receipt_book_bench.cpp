// bench_receipt_book: the receipt book on a journal of 100,000 receipts.
//
// Writes a journal as years of a busy shop leave it (every receipt "received" with its request
// and files, then "issued"; one in fifty failed, one in ten printed), then times, each as the
// median of five runs:
//   read      read_receipt_book: the journal read and parsed into the book's entries
//   window    from nothing to 收據簿 on screen: the window built, the journal read, the table
//             sorted newest first, shown and painted once (target: under 1 s)
//   search    one keystroke of search over all rows ("山河" narrows to one buyer in 500)
//   export    the CSV of all rows written
// Under the offscreen platform when there is no display.
//
// Usage: bench_receipt_book [RECEIPTS]   (default 100000)
#include <unistd.h>

#include <QApplication>
#include <QLineEdit>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "host/book/book_csv.h"
#include "host/book/receipt_book.h"
#include "host/book/receipt_book_model.h"
#include "host/book/receipt_book_window.h"
#include "host/print/receipt_printer.h"
#include "host/receipt/failure.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace kestrune::receipt;

constexpr int kRuns = 5;

// The journal of `receipts` receipts over the days of 2020 onwards, 500 buyers.
void write_journal(const fs::path& folder, int receipts) {
    fs::create_directories(folder);
    std::ofstream out(folder / "receipt-journal.jsonl", std::ios::binary);
    char line[2048];
    for (int n = 0; n < receipts; ++n) {
        const int day_number = n / 40;  // forty receipts a day
        const int year = 2020 + day_number / 336;
        const int month = 1 + day_number / 28 % 12;
        const int day = 1 + day_number % 28;
        const int running = 1 + n % 40;
        const std::string buyer = (n % 500 == 7 ? "山河文具行" : "客戶") + std::to_string(n % 500);
        char base[256];
        std::snprintf(base, sizeof base, "%s/%04d%02d%02d-%03d-%s", folder.c_str(), year, month,
                      day, running, buyer.c_str());
        char id[64];
        std::snprintf(id, sizeof id, "%04d%02d%02dT10%02d00-4711-%d", year, month, day,
                      running % 60, n);
        std::snprintf(
            line, sizeof line,
            "{\"time\":\"%04d-%02d-%02dT10:%02d:00+0800\",\"id\":\"%s\",\"event\":\"received\","
            "\"request\":{\"版本\":\"正式版\",\"買受人\":\"%s\",\"買受人統一編號\":\"24536806\","
            "\"品名\":[\"原子筆\",\"筆記本\",\"資料夾\"],\"數量\":[%d,2,10],"
            "\"單件價格\":[15,45,12],\"存檔路徑\":\"C:/Kestrune/免用統一發票收據/\","
            "\"顯示免用統一發票章\":true,\"顯示負責人章\":true,\"顯示日期\":true,"
            "\"年\":%d,\"月\":%d,\"日\":%d},\"docx\":\"%s.docx\",\"pdf\":\"%s.pdf\"}\n",
            year, month, day, running % 60, id, buyer.c_str(), 1 + n % 9, year, month, day, base,
            base);
        out << line;
        if (n % 50 == 3) {
            std::snprintf(line, sizeof line,
                          "{\"time\":\"%04d-%02d-%02dT10:%02d:05+0800\",\"id\":\"%s\","
                          "\"event\":\"failed\",\"reason\":\"the office stopped\"}\n",
                          year, month, day, running % 60, id);
            out << line;
            continue;
        }
        std::snprintf(line, sizeof line,
                      "{\"time\":\"%04d-%02d-%02dT10:%02d:05+0800\",\"id\":\"%s\","
                      "\"event\":\"issued\",\"docx\":\"%s.docx\",\"pdf\":\"%s.pdf\"}\n",
                      year, month, day, running % 60, id, base, base);
        out << line;
        if (n % 10 == 0) {
            std::snprintf(line, sizeof line,
                          "{\"time\":\"%04d-%02d-%02dT10:%02d:09+0800\",\"id\":\"%s\","
                          "\"event\":\"printed\",\"printer\":\"櫃檯\",\"job\":%d}\n",
                          year, month, day, running % 60, id, n);
            out << line;
        }
    }
}

// The medians of `kRuns` runs of `step`: wall-clock seconds and this process's CPU seconds (on a
// machine shared with other work, the wall clock also counts the others' turns).
struct Timing {
    double wall;
    double cpu;
};
Timing median_seconds(const std::function<void()>& step) {
    std::vector<double> wall;
    std::vector<double> cpu;
    for (int run = 0; run < kRuns; ++run) {
        const auto start = Clock::now();
        const std::clock_t cpu_start = std::clock();
        step();
        cpu.push_back(static_cast<double>(std::clock() - cpu_start) / CLOCKS_PER_SEC);
        wall.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    }
    std::sort(wall.begin(), wall.end());
    std::sort(cpu.begin(), cpu.end());
    return {wall[wall.size() / 2], cpu[cpu.size() / 2]};
}

class NoDesktop : public BookDesktop {
  public:
    bool open_file(const fs::path&) override { return false; }
    bool open_folder(const fs::path&) override { return false; }
    std::optional<fs::path> choose_export_file(QWidget*, const fs::path&) override {
        return std::nullopt;
    }
    bool confirm(QWidget*, const QString&, const QString&) override { return false; }
    std::optional<QString> ask_text(QWidget*, const QString&, const QString&) override {
        return std::nullopt;
    }
};

}  // namespace

int main(int argc, char** argv) {
    const int receipts = argc > 1 ? std::stoi(argv[1]) : 100000;
    if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    }
    QApplication application(argc, argv);
    const fs::path scratch =
        fs::temp_directory_path() / ("bench-receipt-book-" + std::to_string(::getpid()));
    try {
        write_journal(scratch / "receipts", receipts);
        const fs::path journal = scratch / "receipts" / "receipt-journal.jsonl";
        std::printf("bench_receipt_book: %d receipts, journal of %.1f MiB\n", receipts,
                    static_cast<double>(fs::file_size(journal)) / (1 << 20));
        const Warn warn = [](const std::string& message) { std::cerr << message << '\n'; };

        std::size_t entries = 0;
        const Timing read =
            median_seconds([&] { entries = read_receipt_book(scratch / "receipts", warn).size(); });
        std::printf("  read    %.3f s (CPU %.3f s; %zu entries)\n", read.wall, read.cpu, entries);

        NoDesktop desktop;
        ReceiptPrinter printer({}, warn);
        const auto no_reissue = [](const kestrune::channels::ReceiptRequest&,
                                   const std::string&) -> IssuedReceipt {
            throw ReceiptFailure("not in the benchmark");
        };
        int shown = 0;
        const Timing window = median_seconds([&] {
            ReceiptBookWindow book({scratch / "receipts"}, desktop, printer, no_reissue,
                                   scratch / "settings.ini", warn);
            book.show();
            book.grab();  // one whole paint
            QApplication::processEvents();
            shown = book.rows().rowCount();
        });
        std::printf(
            "  window  %.3f s (CPU %.3f s) to the book on screen with %d rows (target < 1 s)\n",
            window.wall, window.cpu, shown);

        ReceiptBookWindow book({scratch / "receipts"}, desktop, printer, no_reissue,
                               scratch / "settings.ini", warn);
        book.show();
        QApplication::processEvents();
        auto* search = book.findChild<QLineEdit*>("search");
        int found = 0;
        const Timing search_time = median_seconds([&] {
            search->setText("山河");
            found = book.rows().rowCount();
            search->clear();
        });
        std::printf("  search  %.3f s per keystroke (%d rows found)\n", search_time.wall / 2,
                    found);

        const Timing export_time = median_seconds(
            [&] { write_book_csv(scratch / "all.csv", book.rows().shown_entries()); });
        std::printf("  export  %.3f s for the CSV of all rows (%.1f MiB)\n", export_time.wall,
                    static_cast<double>(fs::file_size(scratch / "all.csv")) / (1 << 20));
    } catch (const std::exception& failure) {
        std::cerr << "bench_receipt_book: " << failure.what() << std::endl;
        fs::remove_all(scratch);
        return 1;
    }
    fs::remove_all(scratch);
    return 0;
}
