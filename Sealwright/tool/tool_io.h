// File and stream handling of the sealwright command-line tool.
#pragma once

#include <string>
#include <string_view>

namespace sealwright::tool {

// All of standard input, with one final line ending ("\n" or "\r\n") removed: what `echo` and
// here-strings add. A text that itself ends in a line ending is given with one more.
std::string read_input_text();

// The whole file as bytes (a key file holds the raw key or the PEM text, nothing else).
// Throws std::runtime_error naming the file when it cannot be read.
std::string read_key_file(const std::string& path);

// Writes the key pair as two new files: `private_path` created with owner-only permissions
// (0600), `public_path` with the usual ones. Neither may exist yet: an existing key is never
// overwritten. If anything fails, files already written by this call are removed again, so
// no half pair is left behind. Throws std::runtime_error naming the file.
void write_new_key_files(const std::string& private_path, std::string_view private_pem,
                         const std::string& public_path, std::string_view public_pem);

}  // namespace sealwright::tool
