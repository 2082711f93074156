// Is a file a Word document the office should be given?
//
// The check reads the package with libzip, which brings libcrypto and the compression libraries
// with it. So it is built as a module of its own (leafpress-package-check.so, beside the
// internal programs) that the library loads on its first check: a process that makes a Converter
// but never converts (a fill without PDF) loads none of them.
#pragma once

#include <filesystem>

namespace leafpress {

// Returns normally when `path` is a Word (OOXML) package and nothing else: a ZIP archive whose
// main part (the one the officeDocument relationship of "_rels/.rels" names) is present and
// declared in "[Content_Types].xml" (its Override, else the Default of its extension) with a
// WordprocessingML main content type (.docx, .docm, .dotx, .dotm), and that holds no
// "mimetype" or "META-INF/manifest.xml": the office would read such a package as the
// OpenDocument it also is, not as the Word document the caller filled ("not only a Word
// document"). Throws std::runtime_error saying what is wrong otherwise: missing, not a regular
// file, not a ZIP archive (a text file named .docx), a ZIP archive of something else; or, when
// the module cannot be loaded, naming the module and the loader's reason.
// Thread rule: any thread; the first call loads the module, once for the process.
void check_word_package(const std::filesystem::path& path);

}  // namespace leafpress

// The module's entry, what check_word_package calls: the same promise and errors, for a native
// path.
extern "C" void leafpress_check_word_package(const char* path);
