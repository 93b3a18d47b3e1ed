// Splitting paths into directory, base name and extension, default extensions, and the
// comparison of names without regard to case.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "files/path_rules.h"

namespace kuv {

// Shift-JIS lead byte: 0x81..0x9F or 0xE0..0xFC.
bool isLeadByte(std::uint8_t byte);

// A lead byte under `rules`: the Shift-JIS ones, those of the host's code page
// (host/code_page.h), or none.
bool isLeadByte(std::uint8_t byte, const PathRules& rules);

// The first `limit` bytes of `text`, or all of it when it is shorter.
std::string cut(std::string_view text, std::size_t limit);

// a..z as A..Z; every other byte as it is.
char upperAscii(char c);

// Equal after folding a..z to A..Z byte by byte.
bool equalIgnoringCase(std::string_view left, std::string_view right);

// The position just after the last separator of `rules` in `path` (a lead byte
// takes the byte after it along, so that byte never separates); 0 when there is none.
std::size_t directoryEnd(std::string_view path, const PathRules& rules);

struct FileNameParts {
  std::string directory;  // up to and including the last separator
  std::string baseName;   // up to the first "." after it
  std::string extension;  // from that "." on, the "." included; may be empty
};

// The parts of `path`, each cut to its length under `rules` (DOS: 67/8/4).
FileNameParts splitFileName(std::string_view path, const PathRules& rules);

// The path with `extension` when `replace` is set or the path has none (or a
// bare "."); otherwise its own. The path is first cut to the built-name length
// and the extension to the extension length (DOS: 79 and 4).
std::string buildFileName(std::string_view path, std::string_view extension, bool replace,
                          const PathRules& rules);

// The name a DOS program would have used for the same word, where `rules` try
// one: the DOS rules with "/" a separator too and no cuts of directory or whole
// name, but the base name cut to 8 and the extension to 4. Separators stay as
// written. Nullopt where `rules` try no DOS names, and for a name with a drive
// (any ":") or a NUL byte.
std::optional<std::string> dosNameOf(std::string_view path, std::string_view extension,
                                     bool replace, const PathRules& rules);

// `dosName` with each "\" that separates (not the second byte of a pair) made "/".
std::string withSlashes(std::string_view dosName);

}  // namespace kuv
