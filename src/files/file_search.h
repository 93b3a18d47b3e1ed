// Finding support files along PATH and KUVPATH, and sections of the library KUV.GTH.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "files/dos_lookup.h"
#include "files/path_rules.h"
#include "files/text_reader.h"

namespace kuv {

// The library of support files, looked for by the support-file search like one of them.
inline constexpr char kLibraryFileName[] = "KUV.GTH";

// The variable's value, empty when unset, cut to the rules' environment length.
// With DOS variable names the name is upper-cased and cut to 31 bytes (a lead
// byte keeps its partner); otherwise it is looked up as given.
std::string environmentValue(std::string_view name, const PathRules& rules);

// The paths tried for `name` along `directoryList`, in order, the name itself
// first. The rules' list separator divides the entries, a lead byte keeps its
// second byte (which then divides nothing), an empty entry is the rules' empty
// entry (DOS: "\", the root; POSIX: "./"), and the first of the rules'
// separators is appended to an entry that does not end in one. A separator at
// the very end adds no entry.
std::vector<std::string> candidatePaths(const std::string& name, std::string_view directoryList,
                                        const PathRules& rules);

// The first place of candidatePaths where findFileInFolder finds `name` (as
// completed with the default `extension`), each place with all its tries
// before the next; empty when none.
std::string searchDirectoryList(const std::string& name, std::string_view extension,
                                std::string_view directoryList, const PathRules& rules,
                                const FolderView& view);
std::string searchDirectoryList(const std::string& name, std::string_view extension,
                                std::string_view directoryList, const PathRules& rules);

// The name itself, then PATH, then KUVPATH; empty when not found. Each folder that both
// lists lead to is asked of `view` once.
std::string findSupportFile(const std::string& name, std::string_view extension,
                            const PathRules& rules, const FolderView& view);
std::string findSupportFile(const std::string& name, std::string_view extension,
                            const PathRules& rules);

// Moves `reader` to the line after the first header line equal to `section`
// (ignoring case, on the header's first held-name length of bytes: DOS 80).
// False when there is no such line, or nothing follows it; `reader` is then
// at the end of its text.
bool findLibrarySection(TextReader& reader, std::string_view section, const PathRules& rules);

// A support file opened for its reader, and the name that messages show.
struct SupportFile {
  TextReader reader;
  std::string name;
};

// Opens a table, matrix or operator file (`name` completed with the default
// `extension`): a stand-alone file found by findSupportFile (shown as its path,
// cut to the held-name length), else the section `name` of the first KUV.GTH
// found, or where the rules try DOS names the section of its DOS name (shown
// as `name`). Neither: ends
// the run with " error: Can't open " + name, exit 2. A found file that can't be
// opened gives a reader whose first read fails. Each folder is asked of `view` once for both
// names where it remembers (rememberingView), as the first form's own view does.
SupportFile openSupportFile(const std::string& name, std::string_view extension,
                            const PathRules& rules);
SupportFile openSupportFile(const std::string& name, std::string_view extension,
                            const PathRules& rules, const FolderView& view);

}  // namespace kuv
