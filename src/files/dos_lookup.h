// Finding a file named the way DOS let it be named: in any letter case, and by
// the 8 + 3 name that DOS stored for a longer one.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "files/dialect.h"
#include "host/folder_entries.h"

namespace kuv {

// The names in a folder; tests give their own to count the folders read.
using FolderLister = std::function<std::vector<std::string>(const std::string& folder)>;

// Where `word` is found in `folder` ("" for the current one, otherwise ending
// in "/"); empty when not. `word` is the name as the caller completed it with
// the default `extension`, or, with `replace`, the name whose extension
// `extension` replaces (a header beside an image).
// `folder` is taken as it is. A file under the exact name is taken without
// reading any folder. Otherwise (not under the DOS rules) each component of the name that
// does not exist as written is matched among its folder's entries without
// regard to ASCII case, the first match in byte order; all but the last must
// be folders and the last a file, and components that exist are kept. Then
// the DOS name (buildDosFileName, with "\" read as "/") is tried the same way,
// unless it names a drive. A name holding a NUL byte finds nothing.
std::string findFileInFolder(std::string_view folder, std::string_view word,
                             std::string_view extension, bool replace, Dialect dialect,
                             const FolderLister& listFolder = folderEntries);

// An input `completedName` (completed with its default `extension`) as found by
// findFileInFolder in the current folder; the completed name when there is none, so
// that opening it fails under that name.
std::string findInputFile(const std::string& completedName, std::string_view extension,
                          Dialect dialect);

}  // namespace kuv
