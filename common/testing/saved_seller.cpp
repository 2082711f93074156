/*
 * Builds the settings text of a saved seller and writes it where the receipt program looks for it.
 */
#include "common/testing/saved_seller.h"

#include "common/testing/test_support.h"

namespace kestrune::testing {

std::string saved_seller_settings(std::string_view more) {
    std::string text = "[seller]\nname=";
    text += kSavedSellerName;
    text +=
        "\nuniform_number=04595257\naddress=\"臺北市大安區和平東路二段1號\"\n"
        "phone=(02)2700-1234\n";
    // The fixed part ends with a newline, so a group header in `more` starts its own line.
    text += more;
    return text;
}

std::filesystem::path write_saved_seller(const std::filesystem::path& config_home,
                                         std::string_view more) {
    const std::filesystem::path file = config_home / "kestrune" / "receipt-window.ini";
    // write_file() creates the file but not its folders.
    std::filesystem::create_directories(file.parent_path());
    write_file(file, saved_seller_settings(more));
    return file;
}

}  // namespace kestrune::testing
