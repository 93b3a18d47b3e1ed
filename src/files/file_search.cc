// The support-file search along PATH and KUVPATH and the sections of the library file.
#include "files/file_search.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>

#include "files/dos_lookup.h"
#include "files/file_names.h"
#include "host/command_line.h"
#include "host/file_identity.h"
#include "run_end.h"

namespace kuv {
namespace {

constexpr std::size_t kDosNameBytes = 31;  // the longest variable name DOS compares

bool isShiftJisLead(char c) {
  return isLeadByte(static_cast<std::uint8_t>(c));
}

// Upper-cases a..z and keeps each lead byte with its partner, within 31 bytes.
std::string dosVariableName(std::string_view name) {
  std::string key;
  for (std::size_t i = 0; i < name.size() && key.size() < kDosNameBytes; ++i) {
    if (isShiftJisLead(name[i])) {
      key.push_back(name[i]);
      if (i + 1 < name.size() && key.size() < kDosNameBytes) {
        key.push_back(name[++i]);
      }
    } else {
      key.push_back(upperAscii(name[i]));
    }
  }
  return key;
}

// One list entry from `position` up to the next separator that is not the
// second byte of a pair; `position` ends past that separator.
std::string listEntry(std::string_view list, std::size_t& position, const PathRules& rules) {
  std::string entry;
  while (position < list.size() && list[position] != rules.listSeparator) {
    const bool pair =
        isLeadByte(static_cast<std::uint8_t>(list[position]), rules) && position + 1 < list.size();
    entry.append(list.substr(position, pair ? 2 : 1));
    position += pair ? 2 : 1;
  }
  ++position;
  return entry;
}

// The folders that candidatePaths puts before the name, "" (the name itself) first. A
// separator at the very end of the list adds no entry.
std::vector<std::string> searchFolders(std::string_view directoryList, const PathRules& rules) {
  std::vector<std::string> folders{""};
  std::size_t position = 0;
  while (position < directoryList.size()) {
    std::string entry = listEntry(directoryList, position, rules);
    if (entry.empty()) {
      entry = rules.emptyEntry;
    }
    // The second byte of a double-byte character is never a separator.
    if (directoryEnd(entry, rules) != entry.size()) {
      entry.push_back(rules.separators.front());
    }
    folders.push_back(std::move(entry));
  }
  return folders;
}

std::string searchPathThenKuvPath(const std::string& name, std::string_view extension,
                                  const PathRules& rules, const FolderView& view) {
  std::string found =
      searchDirectoryList(name, extension, environmentValue("PATH", rules), rules, view);
  if (found.empty()) {
    found = searchDirectoryList(name, extension, environmentValue("KUVPATH", rules), rules, view);
  }
  return found;
}

[[noreturn]] void endCantOpen(const std::string& name) {
  endRun(ExitCode::kFile, errorLine("Can't open " + name));
}

}  // namespace

std::string environmentValue(std::string_view name, const PathRules& rules) {
  std::string key = rules.dosVariableNames ? dosVariableName(name) : std::string(name);
  const std::optional<std::string> value = environmentVariable(key);
  if (!value) {
    return {};
  }
  return cut(*value, rules.lengths.environment);
}

std::vector<std::string> candidatePaths(const std::string& name, std::string_view directoryList,
                                        const PathRules& rules) {
  std::vector<std::string> paths;
  for (const std::string& folder : searchFolders(directoryList, rules)) {
    paths.push_back(folder + name);
  }
  return paths;
}

std::string searchDirectoryList(const std::string& name, std::string_view extension,
                                std::string_view directoryList, const PathRules& rules,
                                const FolderView& view) {
  // Both tries in one place before the next, as DOS found a file stored in any case there.
  for (const std::string& folder : searchFolders(directoryList, rules)) {
    std::string found = findFileInFolder(folder, name, extension, false, rules, view);
    if (!found.empty()) {
      return found;
    }
  }
  return {};
}

std::string searchDirectoryList(const std::string& name, std::string_view extension,
                                std::string_view directoryList, const PathRules& rules) {
  return searchDirectoryList(name, extension, directoryList, rules, hostFolderView());
}

std::string findSupportFile(const std::string& name, std::string_view extension,
                            const PathRules& rules, const FolderView& view) {
  // PATH often names one large folder twice (/bin and /usr/bin): it is searched once.
  FolderMemory memory;
  return searchPathThenKuvPath(name, extension, rules, rememberingView(view, memory));
}

std::string findSupportFile(const std::string& name, std::string_view extension,
                            const PathRules& rules) {
  return findSupportFile(name, extension, rules, hostFolderView());
}

bool findLibrarySection(TextReader& reader, std::string_view section, const PathRules& rules) {
  std::string line;
  while (!reader.atEnd() && !equalIgnoringCase(line, section)) {
    line = reader.readLine(rules.lengths.heldName).value_or("");
  }
  return !reader.atEnd();
}

SupportFile openSupportFile(const std::string& name, std::string_view extension,
                            const PathRules& rules) {
  // The library is looked for in the same folders: each is asked once for both names.
  FolderMemory memory;
  return openSupportFile(name, extension, rules, rememberingView(hostFolderView(), memory));
}

SupportFile openSupportFile(const std::string& name, std::string_view extension,
                            const PathRules& rules, const FolderView& view) {
  std::string found = searchPathThenKuvPath(name, extension, rules, view);
  if (!found.empty()) {
    std::string shown = cut(found, rules.lengths.heldName);
    TextReader reader = TextReader::open(shown, rules);
    return {std::move(reader), std::move(shown)};
  }
  std::string library = searchPathThenKuvPath(kLibraryFileName, "", rules, view);
  if (library.empty()) {
    endCantOpen(name);
  }
  // A library that can't be opened reads as empty and holds no section.
  TextReader reader = TextReader::open(library, rules);
  if (findLibrarySection(reader, name, rules)) {
    return {std::move(reader), name};
  }
  // A library written on DOS names a long name's file by the 8 + 3 name DOS stored.
  std::optional<std::string> dosName = dosNameOf(name, extension, false, rules);
  if (dosName && *dosName != name) {
    reader = TextReader::open(library, rules);
    if (findLibrarySection(reader, *dosName, rules)) {
      return {std::move(reader), name};
    }
  }
  endCantOpen(name);
}

}  // namespace kuv
