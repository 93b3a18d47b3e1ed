// The names a folder holds: the one place that reads folders.
#pragma once

#include <string>
#include <vector>

namespace kuv {

// The names of the entries of `folder` ("." for the current one), without "." and "..",
// in no particular order. Empty when the folder can't be read.
std::vector<std::string> folderEntries(const std::string& folder);

}  // namespace kuv
