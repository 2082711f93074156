// Fuzzes the whole .docx path on arbitrary bytes taken as the file: open, execute_set, the
// listings, save (see docx_walk.h). Most inputs end in the zip layer; document_xml_fuzz reaches
// the markup.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>

#include "docx_walk.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto file = kestrune_fuzz::scratch_folder() / "input.docx";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        if (!out) {
            std::abort();
        }
    }
    kestrune_fuzz::walk_docx(file);
    return 0;
}
