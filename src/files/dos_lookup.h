// Finding a file named the way DOS let it be named: in any letter case, and by
// the 8 + 3 name that DOS stored for a longer one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/path_rules.h"
#include "host/folder_entries.h"

namespace kuv {

// What a lookup asks of the file system; tests and the fuzzer give their own.
struct FolderView {
  // The names in a folder ("." for the current one), in no particular order.
  std::function<std::vector<std::string>(const std::string& folder)> entries;
  std::function<bool(const std::string& path)> isFile;  // exists and is not a folder
  std::function<bool(const std::string& path)> isFolder;
  // Where both are set, a missing name of few letters in a large folder is looked up in
  // each of its letter cases instead of reading the folder: the same answer, sooner (in a
  // folder of a thousand pictures a missing header read the whole folder on every run).
  // `size` as folderSize, `firstOf` as firstEntryOf (host/folder_entries.h).
  std::function<FolderSize(const std::string& folder)> size;
  std::function<std::optional<std::size_t>(
      const std::string& folder, const std::vector<std::string>& names, bool folderWanted)>
      firstOf;
  // Where set, the entries of a folder that are at hand (a remembering view has read it), else
  // null: a missing name is then matched among them, never looked up case by case.
  std::function<const std::vector<std::string>*(const std::string& folder)> held = nullptr;
  // The letter-case look-ups that the searches after this one may make (lookUpsOf). Where
  // theirs and this name's would cost more than reading a folder, it is read, and with a
  // remembering view answers them all.
  std::uintmax_t laterLookUps = 0;
};

// The letter-case look-ups that finding each of `names` may make in one folder in place of
// reading it, summed: 2 to the number of ASCII letters in a name's last component, and the
// most a std::uintmax_t holds for a name of more letters than are ever looked up.
std::uintmax_t lookUpsOf(const std::vector<std::string>& names);

// The host's folders (host/folder_entries.h, host/file_identity.h).
FolderView hostFolderView();

// What the searches of one run's set-up have asked of the folders: valid while the run
// creates nothing in them. A folder's entries and its letter-case look-ups are kept under its
// identity where `size` gives one (else under the path as written), so a folder that a list
// names twice (/bin beside /usr/bin), or that several names are looked for in, is read or
// looked up in once; each answer is the one the folder itself gives.
struct FolderMemory {
  std::map<std::string, FolderSize> sizes;  // by the path as written
  std::map<std::string, std::vector<std::string>> entries;
  std::map<std::string, std::optional<std::size_t>> firsts;
};

// `view` asking each question once of `memory`, which must outlive the result.
FolderView rememberingView(const FolderView& view, FolderMemory& memory);

// Where `word` is found in `folder` ("" for the current one, otherwise ending
// in "/"); empty when not. `word` is the name as the caller completed it with
// the default `extension`, or, with `replace`, the name whose extension
// `extension` replaces (a header beside an image).
// `folder` is taken as it is. A file under the exact name is taken without
// reading any folder. Otherwise, where `rules` match case, each component of
// the name that does not exist as written is matched among its folder's entries
// without regard to ASCII case, the first match in byte order; all but the last
// must be folders and the last a file, and components that exist are kept.
// Then the DOS name (dosNameOf, with "\" read as "/") is tried the same way.
// A name holding a NUL byte finds nothing. No folder is read twice.
std::string findFileInFolder(std::string_view folder, std::string_view word,
                             std::string_view extension, bool replace, const PathRules& rules,
                             const FolderView& view);
std::string findFileInFolder(std::string_view folder, std::string_view word,
                             std::string_view extension, bool replace, const PathRules& rules);

// An input `completedName` (completed with its default `extension`) as found by
// findFileInFolder in the current folder; the completed name when there is none, so
// that opening it fails under that name.
std::string findInputFile(const std::string& completedName, std::string_view extension,
                          const PathRules& rules);
std::string findInputFile(const std::string& completedName, std::string_view extension,
                          const PathRules& rules, const FolderView& view);

}  // namespace kuv
