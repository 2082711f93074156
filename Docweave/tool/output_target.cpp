/*
 * Cuts an --out path after its last separator and takes the extension off the rest, so that the
 * two pieces and ".docx" joined again give the same text.
 */
#include "Docweave/tool/output_target.h"

#include <stdexcept>

namespace docweave::tool {

OutputTarget split_output_path(std::string_view out) {
    constexpr std::string_view kExtension = ".docx";
    const auto separator = out.find_last_of("/\\");
    const auto folder_end = separator == std::string_view::npos ? 0 : separator + 1;
    const auto file = out.substr(folder_end);
    // The <= also refuses a bare ".docx", which would leave an empty name.
    if (file.size() <= kExtension.size() || !file.ends_with(kExtension)) {
        throw std::invalid_argument("--out must name a .docx file, got \"" + std::string(out) +
                                    "\"");
    }
    return {std::string(out.substr(0, folder_end)),
            std::string(file.substr(0, file.size() - kExtension.size()))};
}

}  // namespace docweave::tool
