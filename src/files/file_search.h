// Finding support files along PATH and KUVPATH, and sections of the library KUV.GTH.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "files/dialect.h"
#include "files/text_reader.h"

namespace kuv {

// The variable's value, empty when unset. DOS: the name is upper-cased and cut
// to 31 bytes (a lead byte keeps its partner) and the value to 255; POSIX: the
// exact name, uncut, and the value cut to 4095.
std::string environmentValue(std::string_view name, Dialect dialect);

// The paths tried for `name` along `directoryList`, in order, the name itself
// first. DOS: ";" separates, lead bytes keep their second byte (which is then
// neither ";" nor "\"), "\" is appended unless the entry ends in ":" or "\",
// an empty entry is "\" (the root). POSIX: ":" separates, an empty entry is
// "./", "/" is appended when missing. A separator at the very end adds no entry.
std::vector<std::string> candidatePaths(const std::string& name, std::string_view directoryList,
                                        Dialect dialect);

// The first place of candidatePaths where findFileInFolder finds `name` (as
// completed with the default `extension`), each place with all its tries
// before the next; empty when none.
std::string searchDirectoryList(const std::string& name, std::string_view extension,
                                std::string_view directoryList, Dialect dialect);

// The name itself, then PATH, then KUVPATH; empty when not found.
std::string findSupportFile(const std::string& name, std::string_view extension, Dialect dialect);

// Equal after folding a..z to A..Z byte by byte.
bool equalIgnoringCase(std::string_view left, std::string_view right);

// Moves `reader` to the line after the first header line equal to `section`
// (ignoring case, on the header's first 80 bytes under DOS, 4095 under POSIX).
// False when there is no such line, or nothing follows it; `reader` is then
// at the end of its text.
bool findLibrarySection(TextReader& reader, std::string_view section, Dialect dialect);

// A support file opened for its reader, and the name that messages show.
struct SupportFile {
  TextReader reader;
  std::string name;
};

// Opens a table, matrix or operator file (`name` completed with the default
// `extension`): a stand-alone file found by findSupportFile (shown as its path,
// cut to 80 under DOS), else the section `name` of the first KUV.GTH found,
// not under the DOS rules also the section of its DOS name (shown as `name`). Neither: ends
// the run with " error: Can't open " + name, exit 2. A found file that can't be
// opened gives a reader whose first read fails.
SupportFile openSupportFile(const std::string& name, std::string_view extension, Dialect dialect);

}  // namespace kuv
