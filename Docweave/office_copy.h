// The copy of a document that the office converts to PDF: what a template from outside holds to
// make the office reach out or run code is taken out first.
//
// A document is somebody else's: converting it must never read a local file, call an address or
// run code because the document asks. The office itself is set up to fetch nothing and run no
// macro (Leafpress), but the document is also cleaned before any office sees it, so a change in
// the office or its settings does not open the door again. From the package, in this order:
//
// - Relationships with TargetMode="External", except hyperlinks (a link in the PDF is only text
//   for its reader), and every r:* attribute that names one of them: a picture linked to a file
//   or an address (a:blip r:link, v:imagedata r:id) becomes no picture, an embedded picture of
//   the same drawing stays. w:subDoc elements that name one go whole.
// - Relationships to VBA projects, ActiveX controls (w:control goes too), the attached template
//   (w:attachedTemplate goes too), frames (w:frameset goes too), and altChunk parts whose content
//   type is not text/plain (their w:altChunk goes too): HTML, RTF, MHT and nested documents can
//   all point elsewhere.
// - Fields that fetch (INCLUDETEXT, INCLUDEPICTURE, LINK, DDE, DDEAUTO), simple or complex: each
//   becomes its cached result, the text the document showed when it was last saved.
// - o:href, and src on VML elements: addresses the VML picture markup carries without a
//   relationship.
// - Parts no relationship reaches from the package's own relationships (the parts of another
//   format hidden in the same zip, the dropped parts above), and their content-type overrides.
//
// Everything else goes back unchanged (untouched parts byte for byte). Only the WordprocessingML
// and relationship markup is read: a part whose XML is malformed and that needs a change makes
// the call throw DocweaveError.
//
// Thread rule: a Package belongs to one thread at a time; nothing here is shared.
#pragma once

#include <string>
#include <vector>

#include "Docweave/package/package.h"

namespace docweave {

// Removes from `package` what is listed above and returns one line per thing removed (e.g.
// "the external picture link \"file:///etc/hostname\" in word/document.xml"), empty when the
// package held nothing of it (and was not changed).
std::vector<std::string> strip_for_office(Package& package);

}  // namespace docweave
