// Putting a finished file in the place of an old one in one step, so that the
// name holds the old file or the new one, whole. file_replacement_posix.cc
// answers these on POSIX hosts.
#pragma once

#include <string>

#include "host/file_identity.h"

namespace kuv {

// A new, empty file in the folder of `target`, named "." + its entry + a
// unique suffix (so that a glob for the results never takes it), with the
// permissions (and, where this process may give it, the owner) of `target`,
// or those of a new file when there is none.
struct ReplacementFile {
  FileHandle file;  // null when none could be made
  std::string name;
  // With no file: true when the folder takes no new files (no permission, read-only,
  // immutable), false for every other cause (a full disk, a missing folder).
  bool folderClosed = false;
};
ReplacementFile createReplacementFor(const std::string& target);

// Renames `replacement` over `target`, which need not exist, in one step;
// false when that fails. Windows: a `target` held by another run's move or by a reader
// is waited for, up to two seconds.
bool putInPlaceOf(const std::string& replacement, const std::string& target);

// The same, but only while no entry has the name `target`: false when one has,
// and then `replacement` keeps its name.
bool putInPlaceIfFree(const std::string& replacement, const std::string& target);

// Removes the file `path` (never a folder); false when it can't.
bool removeFile(const std::string& path);

// Gives the existing file `path` the second name `name` (a hard link); false
// where that fails or the file system has no such names.
bool addSecondName(const std::string& path, const std::string& name);

// True when this process may write the existing file `path`.
bool mayWrite(const std::string& path);

}  // namespace kuv
