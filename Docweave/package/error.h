// The error type of the Docweave engine.
//
// Every failure the engine itself reports (a file that cannot be read or written, a package that
// is not a sound .docx, a part that is missing or malformed, a setting or an operation it
// refuses) is a DocweaveError. Its what() names what failed and where: the file, and the part
// inside it when there is one, so a user can act on the message without a debugger.
//
// One other error leaves the engine: a PDF that the converter cannot make is the converter's
// own leafpress::ConversionError, which Document::output lets through unchanged, so a caller
// can tell a failed conversion from a failed save. As in any C++ code, std::bad_alloc may
// leave any call. Catch std::exception to catch all of them.
#pragma once

#include <stdexcept>

namespace docweave {

class DocweaveError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

}  // namespace docweave
