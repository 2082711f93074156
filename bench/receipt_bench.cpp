// bench_receipt: receipts per second of the receipt program against a cold office.
//
// Issues ten receipts in one run with one ReceiptIssuer, as the receipt worker does: template
// filled by Docweave, .docx written, PDF made by the warm converter (the first receipt pays for
// starting the office). Then converts one of those .docx files five times with a cold
// `soffice --headless --convert-to pdf` on a seeded profile of its own and the same font
// configuration. Prints medians; the target is a warm receipt (fill + .docx + PDF) in at most
// a third of one cold conversion. The converter uses an office of its own, not the user's office
// service (bench_receipt_batch measures that).
//
// Usage: bench_receipt [RESOURCE_FOLDER]   (default: the source tree's host/resources)
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "bench/receipt_bench_support.h"
#include "host/receipt/receipt_issuer.h"
#include "host/receipt/receipt_settings.h"
#include "office_setup.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using kestrune::bench::median;
using kestrune::bench::request_number;

constexpr int kReceipts = 10;
constexpr int kColdRuns = 5;

template <class Work>
double seconds_of(Work work) {
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// One cold conversion: a new office on `profile`, fonts as the converter has them.
void cold_convert(const fs::path& docx, const fs::path& out, const fs::path& profile,
                  const fs::path& fonts) {
    const std::string command = "env FONTCONFIG_FILE='" + fonts.string() +
                                "' soffice -env:UserInstallation=" + leafpress::file_url(profile) +
                                " --headless --convert-to pdf --outdir '" + out.string() + "' '" +
                                docx.string() + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) {
        throw std::runtime_error("soffice failed: " + command);
    }
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const fs::path resources = argc > 1 ? fs::path(argv[1]) : fs::path(RECEIPT_RESOURCES);
        // One program's own warm converter, not the user's office service (bench_receipt_batch).
        ::setenv("LEAFPRESS_SERVICE", "off", 1);
        const fs::path scratch =
            fs::temp_directory_path() / ("bench-receipt-" + std::to_string(::getpid()));
        fs::create_directories(scratch);

        kestrune::receipt::ReceiptSettings settings =
            kestrune::receipt::default_settings(resources);
        settings.output_folder = scratch / "receipts";
        std::vector<double> receipts;
        fs::path sample_docx;
        {
            kestrune::receipt::ReceiptIssuer issuer(
                settings, [](const std::string& message) { std::cerr << message << '\n'; });
            for (int n = 1; n <= kReceipts; ++n) {
                receipts.push_back(
                    seconds_of([&] { sample_docx = issuer.issue(request_number(n)).docx; }));
            }
        }
        const std::vector<double> warm(receipts.begin() + 1, receipts.end());

        const fs::path profile = scratch / "profile";
        const fs::path fonts = leafpress::write_font_config(scratch);
        const fs::path cold_out = scratch / "cold";
        cold_convert(sample_docx, cold_out, profile, fonts);  // creates the profile, untimed
        leafpress::seed_profile(profile,
                                leafpress::office_product_version("/usr/lib/libreoffice/program"));
        std::vector<double> cold;
        for (int run = 0; run < kColdRuns; ++run) {
            cold.push_back(
                seconds_of([&] { cold_convert(sample_docx, cold_out, profile, fonts); }));
        }
        fs::remove_all(scratch);

        const double warm_median = median(warm);
        const double cold_median = median(cold);
        std::printf("bench_receipt: %d receipts (fill + .docx + PDF) with one warm converter\n",
                    kReceipts);
        std::printf("  first receipt (office start)   %6.3f s\n", receipts.front());
        std::printf("  median of receipts 2-%d        %6.3f s\n", kReceipts, warm_median);
        std::printf("  cold soffice --convert-to pdf  %6.3f s  (median of %d, seeded profile)\n",
                    cold_median, kColdRuns);
        std::printf("  warm receipt / cold conversion %6.2f  (target <= 0.33: %s)\n",
                    warm_median / cold_median, warm_median * 3 <= cold_median ? "met" : "missed");
        return 0;
    } catch (const std::exception& failure) {
        std::cerr << "bench_receipt: " << failure.what() << std::endl;
        return 1;
    }
}
