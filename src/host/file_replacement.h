// Putting a finished file in the place of an old one in one step, so that the
// name holds the old file or the new one, whole. file_replacement_posix.cc
// answers these on POSIX hosts.
#pragma once

#include <string>

#include "host/file_identity.h"

namespace kuv {

// A new, empty file in the folder of `target`, named "." + its entry + ".kuv-new-" + a
// unique suffix (so that a glob for the results never takes it, and a person can tell what
// made it and for which file), carrying what decides who may read or write `target`: its
// permissions, owner and group (each as far as this process may give it), its access-control
// list and extended attributes; those of a new file when there is none.
struct ReplacementFile {
  FileHandle file;  // null when none was made
  std::string name;
  // With no file: true when the folder takes no new files (no permission, read-only,
  // immutable), false for every other cause (a full disk, a missing folder, a name too long).
  bool folderClosed = false;
  // With no file: true when one could be made but could not carry all of the above, or
  // could not take the name (a sticky folder): `target` is then best written in place.
  bool keepsTooLittle = false;
  // Held (createHeldReplacementFor): the host's hold on its folder, which a stop by a signal
  // cleans; -1 for none.
  int hold = -1;
};
ReplacementFile createReplacementFor(const std::string& target);

// The same, held: its folder stays the one it was made in, even when that folder is moved or
// replaced by a link meanwhile, and a stop by a signal removes it. Pass it to the calls below,
// which drop the hold once it is placed or removed.
ReplacementFile createHeldReplacementFor(const std::string& target);
bool putInPlaceOf(ReplacementFile& replacement, const std::string& target);
bool putInPlaceIfFree(ReplacementFile& replacement, const std::string& target);
void removeReplacement(ReplacementFile& replacement);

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

// The existing file `target` opened to be written in place (emptied, the same file: its owner,
// permissions and names stay), after a copy of its bytes was kept beside it as "." + its entry
// + ".kuv-old-" + a suffix, readable by this user alone. `file` is null when the copy or the
// opening fails; then `target` is unchanged.
struct InPlaceFile {
  FileHandle file;
  int hold = -1;  // the copy: put back by a stop by a signal
};
InPlaceFile openInPlaceWithBackup(const std::string& target);

// After a failed run: the old bytes back into the file, and the copy removed; false (the copy
// kept) when they can't be written back.
bool putBackupBack(InPlaceFile& written);

// After a good run: the copy removed.
void removeBackup(InPlaceFile& written);

}  // namespace kuv
