// bench_receipt_year: a year of receipts through one issuer, as one long window session issues
// them, to show that the office's memory stays bounded.
//
// Issues 2,000 receipts with one ReceiptIssuer (fill + .docx + PDF by its warm converter, which
// ends a worn office between receipts and starts a fresh one). After every receipt it reads the
// resident memory of the office helper at work (the bench's child "leafpress-office"); it prints
// the largest reading up to receipts 1, 100, 500, 1,000 and 2,000, the last reading at each, the
// ratio of the largest reading over all 2,000 receipts to the largest up to receipt 100 (target:
// at most 1.2), the median time per receipt and the slowest receipt (an office start). The
// issuer's converter uses an office of its own, not the user's office service.
//
// Usage: bench_receipt_year [RECEIPTS] [RESOURCE_FOLDER]
//        (default: 2000 receipts, the source tree's host/resources)
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "bench/receipt_bench_support.h"
#include "common/testing/test_support.h"
#include "host/receipt/receipt_issuer.h"
#include "host/receipt/receipt_settings.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The resident memory in MiB of this process's child "leafpress-office", or 0 when none runs.
double office_resident_mib() {
    const int office = kestrune::testing::child_process(::getpid(), "leafpress-offi");
    std::ifstream statm("/proc/" + std::to_string(office) + "/statm");
    double total_pages = 0, resident_pages = 0;
    if (office < 0 || !(statm >> total_pages >> resident_pages)) {
        return 0;
    }
    return resident_pages * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1 << 20);
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const int receipts = argc > 1 ? std::stoi(argv[1]) : 2000;
        const fs::path resources = argc > 2 ? fs::path(argv[2]) : fs::path(RECEIPT_RESOURCES);
        // The issuer's own office, whose memory this reads (not the user's office service).
        ::setenv("LEAFPRESS_SERVICE", "off", 1);
        const fs::path scratch =
            fs::temp_directory_path() / ("bench-receipt-year-" + std::to_string(::getpid()));
        fs::create_directories(scratch);

        kestrune::receipt::ReceiptSettings settings =
            kestrune::receipt::default_settings(resources);
        settings.output_folder = scratch / "receipts";
        const std::vector<int> checkpoints = {1, 100, 500, 1000, 2000};
        std::vector<double> seconds;
        double largest = 0;
        double largest_by_100 = 0;
        std::printf("bench_receipt_year: %d receipts through one issuer\n", receipts);
        std::printf("  %8s  %12s  %12s\n", "receipt", "office MiB", "largest MiB");
        {
            kestrune::receipt::ReceiptIssuer issuer(
                settings, [](const std::string& message) { std::cerr << message << '\n'; });
            for (int n = 1; n <= receipts; ++n) {
                const auto start = Clock::now();
                issuer.issue(kestrune::bench::request_number(n));
                seconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
                const double now = office_resident_mib();
                largest = std::max(largest, now);
                if (n <= 100) {
                    largest_by_100 = largest;
                }
                if (std::find(checkpoints.begin(), checkpoints.end(), n) != checkpoints.end()) {
                    std::printf("  %8d  %12.1f  %12.1f\n", n, now, largest);
                    std::fflush(stdout);
                }
                // Keep the folder small: the files are not what is measured.
                for (const fs::directory_entry& file :
                     fs::directory_iterator(settings.output_folder)) {
                    if (file.path().extension() != ".jsonl") {
                        fs::remove(file.path());
                    }
                }
            }
        }
        fs::remove_all(scratch);
        std::printf("  largest over all / largest up to receipt 100: %.2f (target <= 1.2)\n",
                    largest / largest_by_100);
        std::printf("  median per receipt %.3f s, slowest %.3f s\n",
                    kestrune::bench::median(seconds),
                    *std::max_element(seconds.begin(), seconds.end()));
        return 0;
    } catch (const std::exception& failure) {
        std::cerr << "bench_receipt_year: " << failure.what() << std::endl;
        return 1;
    }
}
