// The package check proper, built as the module the library loads on its first conversion
// (word_package.h): libzip, and the libraries it brings, stay out of every process that never
// converts.
#include "word_package.h"

#include <zip.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace leafpress {
namespace {

// "[Content_Types].xml" lists a handful of parts; anything this large is not a real package.
constexpr zip_uint64_t kMaxContentTypesSize = 1 << 20;

// The main-part content types of Word documents, templates and their macro-enabled forms.
constexpr const char* kWordMainParts[] = {
    "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml",
    "application/vnd.openxmlformats-officedocument.wordprocessingml.template.main+xml",
    "application/vnd.ms-word.document.macroEnabled.main+xml",
    "application/vnd.ms-word.template.macroEnabledTemplate.main+xml",
};

struct ZipCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct ZipFileCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

std::string read_content_types(zip_t* archive) {
    zip_stat_t stat;
    if (zip_stat(archive, "[Content_Types].xml", 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE)) {
        throw std::runtime_error("not a Word document (a ZIP archive without [Content_Types].xml)");
    }
    if (stat.size > kMaxContentTypesSize) {
        throw std::runtime_error("not a Word document ([Content_Types].xml is too large)");
    }
    std::unique_ptr<zip_file_t, ZipFileCloser> file(zip_fopen(archive, "[Content_Types].xml", 0));
    std::string text(stat.size, '\0');
    if (!file ||
        zip_fread(file.get(), text.data(), stat.size) != static_cast<zip_int64_t>(stat.size)) {
        throw std::runtime_error(std::string("cannot read [Content_Types].xml: ") +
                                 zip_strerror(archive));
    }
    return text;
}

void check(const std::filesystem::path& path) {
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (!std::filesystem::exists(status)) {
        throw std::runtime_error("the input file does not exist");
    }
    if (!std::filesystem::is_regular_file(status)) {
        throw std::runtime_error("the input is not a regular file");
    }
    int open_error = 0;
    std::unique_ptr<zip_t, ZipCloser> archive(zip_open(path.c_str(), ZIP_RDONLY, &open_error));
    if (!archive) {
        if (open_error == ZIP_ER_NOZIP || open_error == ZIP_ER_INCONS) {
            throw std::runtime_error("not a Word document (not a ZIP package)");
        }
        zip_error_t reason;
        zip_error_init_with_code(&reason, open_error);
        const std::string text = zip_error_strerror(&reason);
        zip_error_fini(&reason);
        throw std::runtime_error("cannot open the input: " + text);
    }
    const std::string content_types = read_content_types(archive.get());
    for (const char* main_part : kWordMainParts) {
        if (content_types.find(main_part) != std::string::npos) {
            return;
        }
    }
    throw std::runtime_error("not a Word document (the package has no WordprocessingML main part)");
}

}  // namespace
}  // namespace leafpress

extern "C" void leafpress_check_word_package(const char* path) {
    leafpress::check(path);
}
