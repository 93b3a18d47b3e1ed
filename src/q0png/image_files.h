// The files a conversion reads: opening and the overwrite checks.
#pragma once

#include <string>

#include "host/file_identity.h"

namespace kuv {

// Opens `name` for reading. A file that can't be opened, or a directory, ends
// the run with " error: Can't open " + name, exit 2.
FileHandle openInputFile(const std::string& name);

// Ends the run with " error: Can't overwrite " + name, exit 2.
[[noreturn]] void endCantOverwrite(const std::string& name);

// Ends the run with " error: Can't overwrite " + kept, exit 2, when writing
// `output` would destroy `kept`: the same name, or the same existing file
// (symlinks, hard links, "./a" and "a"), or names that links lead to one
// file not yet made.
void refuseOverwrite(const std::string& output, const std::string& kept);

// The same for an input given as `completed` and found as `kept`: also when
// `output` is the completed name.
void refuseOverwrite(const std::string& output, const std::string& completed,
                     const std::string& kept);

}  // namespace kuv
