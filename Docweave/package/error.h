// The one error type of the Docweave engine.
//
// Every failure the engine reports (a file that cannot be read or written, a package that is
// not a sound .docx, a part that is missing or malformed) is a DocweaveError. Its what() names
// what failed and where: the file, and the part inside it when there is one, so a user can act
// on the message without a debugger.
#pragma once

#include <stdexcept>

namespace docweave {

class DocweaveError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

}  // namespace docweave
