// The file a conversion reads: opening it.
#pragma once

#include <string>

#include "host/file_identity.h"

namespace kuv {

// Opens `name` for reading. A file that can't be opened, or a directory, ends
// the run with " error: Can't open " + name, exit 2.
FileHandle openInputFile(const std::string& name);

}  // namespace kuv
