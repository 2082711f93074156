// The module-named class Docweave: it carries the engine's version and encloses Document
// (declared in Docweave/document.h; include Docweave/docweave.h for everything).
#pragma once

#include <string>

namespace docweave {

class Docweave {
  public:
    // Sets __version__ to "v2025_01_04_001".
    Docweave();

    // The engine's version text; never changes after construction. (The name, with its double
    // underscores, is the one scripts know the field by.)
    std::string __version__;

    class Document;
};

}  // namespace docweave
