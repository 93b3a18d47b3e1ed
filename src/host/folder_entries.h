// The names a folder holds: the one place that reads folders.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kuv {

// The names of the entries of `folder` ("." for the current one), without "." and "..",
// in no particular order. Empty when the folder can't be read.
std::vector<std::string> folderEntries(const std::string& folder);

// Whether folderEntries can read `folder`, and the size its file system gives it: about
// 20 to 40 bytes an entry on Linux's file systems, 0 where none is given (Windows).
struct FolderSize {
  bool readable = false;
  std::uintmax_t bytes = 0;
};
FolderSize folderSize(const std::string& folder);

}  // namespace kuv
