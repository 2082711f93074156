/*
 * Reserves the pair of files for one receipt by creating both of them empty. The folder is scanned
 * for the highest running number of the day, the buyer's name is cleaned for use in a file name,
 * and numbers are then tried upwards until both the .docx and the .pdf could be created. The
 * returned object owns the two files: its destructor deletes them unless keep() was called first,
 * and moving it hands that duty on.
 */
#include "host/receipt_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "host/utf8_text.h"

namespace kestrune::receipt {

namespace {

namespace fs = std::filesystem;

// Counted in code points, not bytes: 40 Chinese characters of three bytes each take 120 bytes of
// UTF-8.
constexpr std::size_t kMaxNamePart = 40;
constexpr std::u32string_view kRefused = U"/\\:*?\"<>|";

// Tabs and line breaks fall in this range too, so they vanish instead of becoming a blank: "A\tB"
// gives "AB".
bool is_control(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}
bool is_blank(char32_t c) {
    return c == U' ' || c == U'\u3000' || c == U'\u00A0';
}

std::string date_prefix(std::chrono::year_month_day date) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d%02u%02u", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
    return text;
}

// The running number in `file_name` when it is a receipt file of the day `prefix`
// ("<prefix>-<digits>-..." or "<prefix>-<digits>.<ext>"), else 0.
unsigned long long running_number(const std::string& file_name, const std::string& prefix) {
    if (file_name.size() <= prefix.size() + 1 || !file_name.starts_with(prefix + "-")) {
        return 0;
    }
    unsigned long long number = 0;
    std::size_t i = prefix.size() + 1;
    const std::size_t start = i;
    // At most 18 digits are read, which cannot overflow 64 bits. A longer run leaves a digit at
    // `i` and is rejected by the check below.
    for (; i < file_name.size() && file_name[i] >= '0' && file_name[i] <= '9' && i - start < 18;
         ++i) {
        number = number * 10 + static_cast<unsigned>(file_name[i] - '0');
    }
    if (i == start || i == file_name.size() || (file_name[i] != '-' && file_name[i] != '.')) {
        return 0;
    }
    return number;
}

// Creates `path` empty; false when it exists already.
bool create_exclusively(const fs::path& path) {
    // O_CREAT with O_EXCL makes the test for existence and the creation one atomic step, so two
    // writers cannot both get the same name.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        // Only this error means that the name is taken. Any other must throw, or reserve() would
        // go on trying numbers without end.
        if (errno == EEXIST) {
            return false;
        }
        throw fs::filesystem_error("cannot create the receipt file", path,
                                   std::error_code(errno, std::generic_category()));
    }
    ::close(fd);
    return true;
}

}  // namespace

std::string file_name_part(std::string_view buyer) {
    std::u32string part;
    bool blank_pending = false;
    for (const char32_t c : decode_utf8(buyer)) {
        if (is_control(c)) {
            continue;
        }
        if (is_blank(c)) {
            // A blank is only noted here and written when another character follows, so runs
            // shrink to one and blanks at either end disappear.
            blank_pending = !part.empty();
            continue;
        }
        if (blank_pending) {
            part.push_back(U' ');
            blank_pending = false;
        }
        part.push_back(kRefused.find(c) == std::u32string_view::npos ? c : U'_');
    }
    // Two or more dots in a row become one "_".
    std::u32string safe;
    for (std::size_t i = 0; i < part.size(); ++i) {
        if (part[i] == U'.' && i + 1 < part.size() && part[i + 1] == U'.') {
            // Leaves `i` on the last dot of the run: "A...B" becomes "A_B", while a single dot is
            // kept.
            while (i + 1 < part.size() && part[i + 1] == U'.') {
                ++i;
            }
            safe.push_back(U'_');
        } else {
            safe.push_back(part[i]);
        }
    }
    const auto trimmed = [](std::u32string& text) {
        while (!text.empty() && (text.back() == U'.' || text.back() == U' ')) {
            text.pop_back();
        }
        std::size_t first = 0;
        while (first < text.size() && (text[first] == U'.' || text[first] == U' ')) {
            ++first;
        }
        text.erase(0, first);
    };
    trimmed(safe);
    if (safe.size() > kMaxNamePart) {
        safe.resize(kMaxNamePart);
        // The cut can leave a blank or dot at the new end, so the ends are trimmed again.
        trimmed(safe);
    }
    return encode_utf8(safe);
}

ReservedReceiptFiles ReservedReceiptFiles::reserve(const fs::path& folder,
                                                   std::chrono::year_month_day date,
                                                   std::string_view buyer) {
    fs::create_directories(folder);
    const std::string prefix = date_prefix(date);
    unsigned long long highest = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        // Gaps are not filled: with 001 and 004 present the next number is 005.
        highest = std::max(highest, running_number(entry.path().filename().string(), prefix));
    }
    const std::string name = file_name_part(buyer);
    // Another writer may take a number between the scan and the creation: move on to the next.
    for (unsigned long long number = highest + 1;; ++number) {
        char digits[24];
        std::snprintf(digits, sizeof digits, "%03llu", number);
        // Without a usable buyer name the second hyphen goes as well, as in "20250104-003.docx", a
        // form that running_number also recognises.
        std::string base = prefix + "-" + digits + (name.empty() ? "" : "-" + name);
        const fs::path docx = folder / (base + ".docx");
        if (!create_exclusively(docx)) {
            continue;
        }
        bool pdf_created = false;
        // No ReservedReceiptFiles exists yet to clean up, so the .docx just created has to be
        // removed by hand, both here and when the .pdf name is taken.
        try {
            pdf_created = create_exclusively(folder / (base + ".pdf"));
        } catch (...) {
            fs::remove(docx);
            throw;
        }
        if (!pdf_created) {
            fs::remove(docx);
            continue;
        }
        return ReservedReceiptFiles(folder, std::move(base));
    }
}

ReservedReceiptFiles::ReservedReceiptFiles(ReservedReceiptFiles&& other) noexcept
    : folder_(std::move(other.folder_)),
      base_name_(std::move(other.base_name_)),
      kept_(other.kept_) {
    // Keeps the moved-from object's destructor from deleting files that now belong to the new one.
    other.kept_ = true;
}

ReservedReceiptFiles::~ReservedReceiptFiles() {
    if (!kept_) {
        // The error_code overloads are used because an exception leaving a destructor would end
        // the program.
        std::error_code ignored;
        fs::remove(docx(), ignored);
        fs::remove(pdf(), ignored);
    }
}

}  // namespace kestrune::receipt
