// Splitting paths into directory, base name and extension, and default extensions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "files/dialect.h"

namespace kuv {

// Shift-JIS lead byte: 0x81..0x9F or 0xE0..0xFC.
bool isLeadByte(std::uint8_t byte);

// A lead byte under `dialect`: the Shift-JIS ones under DOS, those of the host's
// code page under Windows (host/code_page.h), none under POSIX.
bool isLeadByte(std::uint8_t byte, Dialect dialect);

// The first `limit` bytes of `text`, or all of it when it is shorter.
std::string cut(std::string_view text, std::size_t limit);

struct FileNameParts {
  std::string directory;  // up to and including the last separator
  std::string baseName;   // up to the first "." after it
  std::string extension;  // from that "." on, the "." included; may be empty
};

// DOS: "\" and ":" separate, lead bytes pair up, parts cut at 67/8/4.
// POSIX: "/" alone separates, no cuts.
FileNameParts splitFileName(std::string_view path, Dialect dialect);

// The path with `extension` when `replace` is set or the path has none (or a
// bare "."); otherwise its own. DOS cuts the path to 79 and the extension to 4.
std::string buildFileName(std::string_view path, std::string_view extension, bool replace,
                          Dialect dialect);

// The name a DOS program would have used for the same word: the DOS rules with
// "/" a separator too and no cuts of directory or whole name, but the base
// name cut to 8 and the extension to 4. Separators stay as written. Nullopt
// for a name with a drive (any ":") or a NUL byte.
std::optional<std::string> buildDosFileName(std::string_view path, std::string_view extension,
                                            bool replace);

// `dosName` with each "\" that separates (not the second byte of a pair) made "/".
std::string withSlashes(std::string_view dosName);

}  // namespace kuv
