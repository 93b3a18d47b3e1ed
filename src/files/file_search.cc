// The support-file search along PATH and KUVPATH and the sections of the library file.
#include "files/file_search.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "files/file_identity.h"
#include "files/file_names.h"
#include "run_end.h"

namespace kuv {
namespace {

constexpr std::size_t kDosNameBytes = 31;  // the longest variable name DOS compares

char upperAscii(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool isLead(char c) {
  return isLeadByte(static_cast<std::uint8_t>(c));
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
std::string dosEntry(std::string_view list, std::size_t& position, bool& endsInPair) {
  std::string entry;
  endsInPair = false;
  while (position < list.size() && list[position] != ';') {
    if (isLead(list[position]) && position + 1 < list.size()) {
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

void addDosCandidates(const std::string& name, std::string_view list,
                      std::vector<std::string>& paths) {
  std::size_t position = 0;
  while (position < list.size()) {
    bool endsInPair = false;
    std::string entry = dosEntry(list, position, endsInPair);
    // The second byte of a double-byte character is never a separator.
    if (entry.empty() || endsInPair || (entry.back() != ':' && entry.back() != '\\')) {
      entry.push_back('\\');
    }
    paths.push_back(entry + name);
  }
}

void addPosixCandidates(const std::string& name, std::string_view list,
                        std::vector<std::string>& paths) {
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
    paths.push_back(entry + name);
  }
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
  std::vector<std::string> paths{name};
  if (dialect == Dialect::kDos) {
    addDosCandidates(name, directoryList, paths);
  } else {
    addPosixCandidates(name, directoryList, paths);
  }
  return paths;
}

std::string searchDirectoryList(const std::string& name, std::string_view directoryList,
                                Dialect dialect) {
  for (const std::string& path : candidatePaths(name, directoryList, dialect)) {
    if (isFoundFile(path)) {
      return path;
    }
  }
  return {};
}

std::string findSupportFile(const std::string& name, Dialect dialect) {
  std::string found = searchDirectoryList(name, environmentValue("PATH", dialect), dialect);
  if (found.empty()) {
    found = searchDirectoryList(name, environmentValue("KUVPATH", dialect), dialect);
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

SupportFile openSupportFile(const std::string& name, Dialect dialect) {
  std::string found = findSupportFile(name, dialect);
  if (!found.empty()) {
    std::string shown = cut(found, limitsOf(dialect).heldName);
    TextReader reader = TextReader::open(shown, dialect);
    return {std::move(reader), std::move(shown)};
  }
  std::string library = findSupportFile("KUV.GTH", dialect);
  if (library.empty()) {
    endCantOpen(name);
  }
  // A library that can't be opened reads as empty and holds no section.
  TextReader reader = TextReader::open(library, dialect);
  if (!findLibrarySection(reader, name, dialect)) {
    endCantOpen(name);
  }
  return {std::move(reader), name};
}

}  // namespace kuv
