// The names a folder holds: the one place that reads folders.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kuv {

// The names of the entries of `folder` ("." for the current one), without "." and "..",
// in no particular order. Empty when the folder can't be read.
std::vector<std::string> folderEntries(const std::string& folder);

// A folder as its file system knows it, whatever path leads there (/bin and /usr/bin).
struct FolderIdentity {
  std::uintmax_t device = 0;
  std::uintmax_t inode = 0;
  auto operator<=>(const FolderIdentity&) const = default;
};

// Whether `folder` is a folder, and the size its file system gives it: about 20 to 40 bytes
// an entry on Linux's file systems, 0 where none is given (Windows). One that can't be read
// holds no entries for folderEntries and firstEntryOf alike. The identity is none where the
// host gives none (Windows).
struct FolderSize {
  bool mayHoldEntries = false;  // false: nothing there to match
  std::uintmax_t bytes = 0;
  std::optional<FolderIdentity> identity;
};
FolderSize folderSize(const std::string& folder);

// The first of `names` that `folder` ("" for the current one) holds as an entry of the kind
// wanted: a folder, or anything but a folder (links followed), looked up one by one.
// Nothing when there is none or the folder can't be read.
std::optional<std::size_t> firstEntryOf(const std::string& folder,
                                        const std::vector<std::string>& names, bool folderWanted);

}  // namespace kuv
