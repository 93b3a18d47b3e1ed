// Path parts and default extensions under the DOS and the POSIX rules.
#include "files/file_names.h"

#include <algorithm>

namespace kuv {
namespace {

// The position just after the last directory separator.
std::size_t directoryEnd(std::string_view path, Dialect dialect) {
  std::size_t end = 0;
  if (dialect == Dialect::kPosix) {
    std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? 0 : slash + 1;
  }
  // A lead byte swallows the byte after it, so a trailing byte 0x5C is never "\".
  for (std::size_t i = 0; i < path.size(); ++i) {
    auto byte = static_cast<std::uint8_t>(path[i]);
    if (isLeadByte(byte) && i + 1 < path.size()) {
      ++i;
    } else if (byte == '\\' || byte == ':') {
      end = i + 1;
    }
  }
  return end;
}

}  // namespace

bool isLeadByte(std::uint8_t byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

std::string cut(std::string_view text, std::size_t limit) {
  return std::string(text.substr(0, limit));  // substr takes no more than there is
}

bool canNameFile(std::string_view path) {
  return path.find('\0') == std::string_view::npos;
}

FileNameParts splitFileName(std::string_view path, Dialect dialect) {
  const NameLimits limits = limitsOf(dialect);
  std::size_t split = directoryEnd(path, dialect);
  std::string_view rest = path.substr(split);
  std::size_t dot = rest.find('.');
  FileNameParts parts;
  parts.directory = cut(path.substr(0, split), limits.directory);
  parts.baseName = cut(rest.substr(0, std::min(dot, rest.size())), limits.baseName);
  if (dot != std::string_view::npos) {
    parts.extension = cut(rest.substr(dot), limits.extension);
  }
  return parts;
}

std::string buildFileName(std::string_view path, std::string_view extension, bool replace,
                          Dialect dialect) {
  const NameLimits limits = limitsOf(dialect);
  FileNameParts parts = splitFileName(cut(path, limits.builtName), dialect);
  if (replace || parts.extension.empty() || parts.extension == ".") {
    parts.extension = cut(extension, limits.extension);
  }
  return parts.directory + parts.baseName + parts.extension;
}

}  // namespace kuv
