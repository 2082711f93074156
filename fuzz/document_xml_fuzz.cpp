// Fuzzes the .docx path on arbitrary bytes taken as the main document part inside a sound
// package (a fill fixture's), so every input gets past the zip layer and the markup meets the
// engine: open, execute_set, the listings, save (see docx_walk.h).
#include <cstddef>
#include <cstdint>
#include <string>

#include "Docweave/package/package.h"
#include "Docweave/wordml/word_document.h"
#include "docx_walk.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const docweave::Package base =
        docweave::Package::open(KESTRUNE_SOURCE_DIR "/Docweave/tests/data/fill-pictures.docx");
    static const std::string main_part =
        docweave::wordml::WordDocument::open(KESTRUNE_SOURCE_DIR
                                             "/Docweave/tests/data/fill-pictures.docx")
            .main_part_name();
    auto package = base;
    package.write_part(main_part, std::string(reinterpret_cast<const char*>(data), size));
    const auto file = kestrune_fuzz::scratch_folder() / "input.docx";
    package.save(file);
    kestrune_fuzz::walk_docx(file);
    return 0;
}
