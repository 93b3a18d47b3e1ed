// Path parts and default extensions under the DOS and the POSIX rules.
#include "files/file_names.h"

#include <algorithm>

#include "host/code_page.h"
#include "host/file_identity.h"

namespace kuv {
namespace {

// Where the character at `i` ends: a lead byte takes the byte after it along.
std::size_t dosCharacterEnd(std::string_view path, std::size_t i, Dialect dialect = Dialect::kDos) {
  const bool lead = isLeadByte(static_cast<std::uint8_t>(path[i]), dialect);
  return lead && i + 1 < path.size() ? i + 2 : i + 1;
}

// The position just after the last directory separator; `slashToo` adds "/" to the DOS ones
// (Windows always takes it).
std::size_t directoryEnd(std::string_view path, Dialect dialect, bool slashToo) {
  std::size_t end = 0;
  if (dialect == Dialect::kPosix) {
    std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? 0 : slash + 1;
  }
  slashToo = slashToo || dialect == Dialect::kWindows;
  // A lead byte swallows the byte after it, so a trailing byte 0x5C is never "\".
  for (std::size_t i = 0; i < path.size(); i = dosCharacterEnd(path, i, dialect)) {
    const char c = path[i];
    if (dosCharacterEnd(path, i, dialect) == i + 1 &&
        (c == '\\' || c == ':' || (slashToo && c == '/'))) {
      end = i + 1;
    }
  }
  return end;
}

FileNameParts split(std::string_view path, Dialect dialect, bool slashToo,
                    const NameLimits& limits) {
  std::size_t boundary = directoryEnd(path, dialect, slashToo);
  std::string_view rest = path.substr(boundary);
  std::size_t dot = rest.find('.');
  FileNameParts parts;
  parts.directory = cut(path.substr(0, boundary), limits.directory);
  parts.baseName = cut(rest.substr(0, std::min(dot, rest.size())), limits.baseName);
  if (dot != std::string_view::npos) {
    parts.extension = cut(rest.substr(dot), limits.extension);
  }
  return parts;
}

std::string build(std::string_view path, std::string_view extension, bool replace, Dialect dialect,
                  bool slashToo, const NameLimits& limits) {
  FileNameParts parts = split(cut(path, limits.builtName), dialect, slashToo, limits);
  if (replace || parts.extension.empty() || parts.extension == ".") {
    parts.extension = cut(extension, limits.extension);
  }
  return parts.directory + parts.baseName + parts.extension;
}

// The DOS rules at this host's lengths, except for the 8 + 3 of a stored name.
NameLimits dosNameLimits() {
  NameLimits limits = limitsOf(Dialect::kPosix);
  limits.baseName = limitsOf(Dialect::kDos).baseName;
  limits.extension = limitsOf(Dialect::kDos).extension;
  return limits;
}

}  // namespace

bool isLeadByte(std::uint8_t byte) {
  return isCodePage932LeadByte(byte);
}

bool isLeadByte(std::uint8_t byte, Dialect dialect) {
  switch (dialect) {
    case Dialect::kDos:
      return isLeadByte(byte);
    case Dialect::kWindows:
      return isHostLeadByte(byte);
    case Dialect::kPosix:
      break;
  }
  return false;
}

std::string cut(std::string_view text, std::size_t limit) {
  return std::string(text.substr(0, limit));  // substr takes no more than there is
}

FileNameParts splitFileName(std::string_view path, Dialect dialect) {
  return split(path, dialect, false, limitsOf(dialect));
}

std::string buildFileName(std::string_view path, std::string_view extension, bool replace,
                          Dialect dialect) {
  return build(path, extension, replace, dialect, false, limitsOf(dialect));
}

std::optional<std::string> buildDosFileName(std::string_view path, std::string_view extension,
                                            bool replace) {
  std::string name = build(path, extension, replace, Dialect::kDos, true, dosNameLimits());
  // ":" is never the second byte of a pair, so any ":" ends a drive name.
  if (!canNameFile(name) || name.find(':') != std::string::npos) {
    return std::nullopt;
  }
  return name;
}

std::string withSlashes(std::string_view dosName) {
  std::string path(dosName);
  for (std::size_t i = 0; i < path.size(); i = dosCharacterEnd(path, i)) {
    if (path[i] == '\\' && dosCharacterEnd(path, i) == i + 1) {
      path[i] = '/';
    }
  }
  return path;
}

}  // namespace kuv
