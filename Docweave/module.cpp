/*
 * Gives each Docweave object its fixed version text when it is constructed.
 */
#include "Docweave/module.h"

namespace docweave {

Docweave::Docweave() : __version__("v2025_01_04_001") {}

}  // namespace docweave
