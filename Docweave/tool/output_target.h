// Where a verb's "--out OUT.docx" goes, in the two pieces Document::output glues back together
// (save_path + name + ".docx" / ".pdf"), so that OUT.pdf lands beside OUT.docx.
#pragma once

#include <string>
#include <string_view>

namespace docweave::tool {

struct OutputTarget {
    std::string save_path;  // the folder part, ending with its separator; "" for the current folder
    std::string name;       // the file name without ".docx"
};

// Splits "folder/OUT.docx" (either separator; a "C:/..." text stays as written) into
// {"folder/", "OUT"}. Throws std::invalid_argument when `out` does not name a .docx file.
OutputTarget split_output_path(std::string_view out);

}  // namespace docweave::tool
