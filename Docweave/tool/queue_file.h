// The queue file of the verbs that take --queue: read with care (a regular file of bounded size
// only) and handed to a Document with its template open.
#pragma once

#include <string>
#include <string_view>

#include "Docweave/document.h"

namespace docweave::tool {

// The queue file's text. Only a regular file of at most 64 MiB is read: a FIFO, a device or a
// folder is refused before anything is read from it, and so is a larger file. Throws
// DocweaveError naming the file.
std::string read_queue_file(std::string_view path);

// Parses the queue (every kind of entry, queue_json.h) before anything else, then opens
// `template_path` in `document` (a "C:/..." path mapped), sets the fill scope to everywhere when
// asked, and queues the entries.
void open_with_queue_file(Docweave::Document& document, std::string_view template_path,
                          std::string_view queue_path, bool everywhere);

}  // namespace docweave::tool
