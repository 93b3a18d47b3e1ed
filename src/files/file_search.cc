// The support-file search along PATH and KUVPATH and the sections of the library file.
#include "files/file_search.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <utility>

#include "files/dos_lookup.h"
#include "files/file_names.h"
#include "host/file_identity.h"
#include "run_end.h"

namespace kuv {
namespace {

constexpr std::size_t kDosNameBytes = 31;  // the longest variable name DOS compares
const char kLibraryFileName[] = "KUV.GTH";

char upperAscii(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool isLead(char c, Dialect dialect = Dialect::kDos) {
  return isLeadByte(static_cast<std::uint8_t>(c), dialect);
}

// Upper-cases a..z and keeps each lead byte with its partner, within 31 bytes.
std::string dosVariableName(std::string_view name) {
  std::string key;
  for (std::size_t i = 0; i < name.size() && key.size() < kDosNameBytes; ++i) {
    if (isLead(name[i])) {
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

// One DOS list entry from `position` up to the next ";" that is not a second
// byte; `position` ends past that ";".
std::string dosEntry(std::string_view list, std::size_t& position, bool& endsInPair,
                     Dialect dialect) {
  std::string entry;
  endsInPair = false;
  while (position < list.size() && list[position] != ';') {
    if (isLead(list[position], dialect) && position + 1 < list.size()) {
      entry.append(list.substr(position, 2));
      position += 2;
      endsInPair = true;
    } else {
      entry.push_back(list[position++]);
      endsInPair = false;
    }
  }
  ++position;
  return entry;
}

void addDosFolders(std::string_view list, std::vector<std::string>& folders, Dialect dialect) {
  std::size_t position = 0;
  while (position < list.size()) {
    bool endsInPair = false;
    std::string entry = dosEntry(list, position, endsInPair, dialect);
    const bool separatorLast =
        !entry.empty() && (entry.back() == ':' || entry.back() == '\\' ||
                           (dialect == Dialect::kWindows && entry.back() == '/'));
    // The second byte of a double-byte character is never a separator.
    if (endsInPair || !separatorLast) {
      entry.push_back('\\');
    }
    folders.push_back(std::move(entry));
  }
}

void addPosixFolders(std::string_view list, std::vector<std::string>& folders) {
  std::size_t position = 0;
  while (position < list.size()) {
    std::size_t colon = std::min(list.find(':', position), list.size());
    // An empty entry is the current directory, as in a POSIX PATH.
    std::string entry(colon == position ? std::string_view(".")
                                        : list.substr(position, colon - position));
    position = colon + 1;
    if (entry.back() != '/') {
      entry.push_back('/');
    }
    folders.push_back(std::move(entry));
  }
}

// The folders that candidatePaths puts before the name, "" (the name itself) first.
std::vector<std::string> searchFolders(std::string_view directoryList, Dialect dialect) {
  std::vector<std::string> folders{""};
  if (hasDosPaths(dialect)) {
    addDosFolders(directoryList, folders, dialect);
  } else {
    addPosixFolders(directoryList, folders);
  }
  return folders;
}

[[noreturn]] void endCantOpen(const std::string& name) {
  endRun(ExitCode::kFile, errorLine("Can't open " + name));
}

}  // namespace

std::string environmentValue(std::string_view name, Dialect dialect) {
  std::string key = dialect == Dialect::kDos ? dosVariableName(name) : std::string(name);
  const char* value = std::getenv(key.c_str());
  if (value == nullptr) {
    return {};
  }
  return cut(value, limitsOf(dialect).environment);
}

std::vector<std::string> candidatePaths(const std::string& name, std::string_view directoryList,
                                        Dialect dialect) {
  std::vector<std::string> paths;
  for (const std::string& folder : searchFolders(directoryList, dialect)) {
    paths.push_back(folder + name);
  }
  return paths;
}

std::string searchDirectoryList(const std::string& name, std::string_view extension,
                                std::string_view directoryList, Dialect dialect) {
  // Both tries in one place before the next, as DOS found a file stored in any case there.
  for (const std::string& folder : searchFolders(directoryList, dialect)) {
    std::string found = findFileInFolder(folder, name, extension, false, dialect);
    if (!found.empty()) {
      return found;
    }
  }
  return {};
}

std::string findSupportFile(const std::string& name, std::string_view extension, Dialect dialect) {
  std::string found =
      searchDirectoryList(name, extension, environmentValue("PATH", dialect), dialect);
  if (found.empty()) {
    found = searchDirectoryList(name, extension, environmentValue("KUVPATH", dialect), dialect);
  }
  return found;
}

bool equalIgnoringCase(std::string_view left, std::string_view right) {
  return std::equal(left.begin(), left.end(), right.begin(), right.end(),
                    [](char a, char b) { return upperAscii(a) == upperAscii(b); });
}

bool findLibrarySection(TextReader& reader, std::string_view section, Dialect dialect) {
  const std::size_t headerLength = limitsOf(dialect).heldName;
  std::string line;
  while (!reader.atEnd() && !equalIgnoringCase(line, section)) {
    line = reader.readLine(headerLength).value_or("");
  }
  return !reader.atEnd();
}

SupportFile openSupportFile(const std::string& name, std::string_view extension, Dialect dialect) {
  std::string found = findSupportFile(name, extension, dialect);
  if (!found.empty()) {
    std::string shown = cut(found, limitsOf(dialect).heldName);
    TextReader reader = TextReader::open(shown, dialect);
    return {std::move(reader), std::move(shown)};
  }
  std::string library = findSupportFile(kLibraryFileName, "", dialect);
  if (library.empty()) {
    endCantOpen(name);
  }
  // A library that can't be opened reads as empty and holds no section.
  TextReader reader = TextReader::open(library, dialect);
  if (findLibrarySection(reader, name, dialect)) {
    return {std::move(reader), name};
  }
  // A library written on DOS names a long name's file by the 8 + 3 name DOS stored.
  std::optional<std::string> dosName = buildDosFileName(name, extension, false);
  if (dialect != Dialect::kDos && dosName && *dosName != name) {
    reader = TextReader::open(library, dialect);
    if (findLibrarySection(reader, *dosName, dialect)) {
      return {std::move(reader), name};
    }
  }
  endCantOpen(name);
}

}  // namespace kuv
