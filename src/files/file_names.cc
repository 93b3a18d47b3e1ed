// Path parts, default extensions and DOS names under the rules of a host.
#include "files/file_names.h"

#include <algorithm>

#include "host/code_page.h"
#include "host/file_identity.h"

namespace kuv {
namespace {

// The DOS rules as a name stored on DOS is rebuilt with: "/" a separator too, the host's
// lengths except for the 8 + 3 of the stored name.
constexpr PathRules dosNameRules() {
  PathRules rules = kPosixRules;
  rules.separators = "\\:/";
  rules.leadBytes = LeadByteSet::kShiftJis;
  rules.lengths.baseName = kDosRules.lengths.baseName;
  rules.lengths.extension = kDosRules.lengths.extension;
  return rules;
}
constexpr PathRules kDosNameRules = dosNameRules();

// Where the character at `i` ends: a lead byte takes the byte after it along.
std::size_t characterEnd(std::string_view path, std::size_t i, const PathRules& rules) {
  const bool lead = isLeadByte(static_cast<std::uint8_t>(path[i]), rules);
  return lead && i + 1 < path.size() ? i + 2 : i + 1;
}

}  // namespace

bool isLeadByte(std::uint8_t byte) {
  return isCodePage932LeadByte(byte);
}

bool isLeadByte(std::uint8_t byte, const PathRules& rules) {
  switch (rules.leadBytes) {
    case LeadByteSet::kShiftJis:
      return isLeadByte(byte);
    case LeadByteSet::kHostCodePage:
      return isHostLeadByte(byte);
    case LeadByteSet::kNone:
      break;
  }
  return false;
}

std::string cut(std::string_view text, std::size_t limit) {
  return std::string(text.substr(0, limit));  // substr takes no more than there is
}

char upperAscii(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool equalIgnoringCase(std::string_view left, std::string_view right) {
  return std::equal(left.begin(), left.end(), right.begin(), right.end(),
                    [](char a, char b) { return upperAscii(a) == upperAscii(b); });
}

std::size_t directoryEnd(std::string_view path, const PathRules& rules) {
  std::size_t end = 0;
  for (std::size_t i = 0; i < path.size(); i = characterEnd(path, i, rules)) {
    if (characterEnd(path, i, rules) == i + 1 &&
        rules.separators.find(path[i]) != std::string_view::npos) {
      end = i + 1;
    }
  }
  return end;
}

FileNameParts splitFileName(std::string_view path, const PathRules& rules) {
  const std::size_t boundary = directoryEnd(path, rules);
  const std::string_view rest = path.substr(boundary);
  const std::size_t dot = rest.find('.');
  FileNameParts parts;
  parts.directory = cut(path.substr(0, boundary), rules.lengths.directory);
  parts.baseName = cut(rest.substr(0, std::min(dot, rest.size())), rules.lengths.baseName);
  if (dot != std::string_view::npos) {
    parts.extension = cut(rest.substr(dot), rules.lengths.extension);
  }
  return parts;
}

std::string buildFileName(std::string_view path, std::string_view extension, bool replace,
                          const PathRules& rules) {
  FileNameParts parts = splitFileName(cut(path, rules.lengths.builtName), rules);
  if (replace || parts.extension.empty() || parts.extension == ".") {
    parts.extension = cut(extension, rules.lengths.extension);
  }
  return parts.directory + parts.baseName + parts.extension;
}

std::optional<std::string> dosNameOf(std::string_view path, std::string_view extension,
                                     bool replace, const PathRules& rules) {
  if (!rules.triesDosNames) {
    return std::nullopt;
  }
  std::string name = buildFileName(path, extension, replace, kDosNameRules);
  // ":" is never the second byte of a pair, so any ":" ends a drive name.
  if (!canNameFile(name) || name.find(':') != std::string::npos) {
    return std::nullopt;
  }
  return name;
}

std::string withSlashes(std::string_view dosName) {
  std::string path(dosName);
  for (std::size_t i = 0; i < path.size(); i = characterEnd(path, i, kDosRules)) {
    if (path[i] == '\\' && characterEnd(path, i, kDosRules) == i + 1) {
      path[i] = '/';
    }
  }
  return path;
}

}  // namespace kuv
