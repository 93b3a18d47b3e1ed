// The path and text rules of a host: the DOS ones, or this host's.
#pragma once

#include <cstddef>

#include "host/host_kind.h"

namespace kuv {

// kDos: the DOS rules of files/file_names.h and files/text_reader.h; the lookup of names written on
// DOS builds those names with them. kPosix: a POSIX host's. kWindows: the DOS rules as a Windows
// host carries them: "/" a separator too, the lead bytes of the ANSI code page, the host's limits,
// lines ending at CR LF, CR or LF as on POSIX, and variable names looked up as the host does
// (ignoring their case).
enum class Dialect { kDos, kPosix, kWindows };

// The rules of the host this build runs on; chosen here and nowhere else.
inline constexpr Dialect kHostDialect = kWindowsHost ? Dialect::kWindows : Dialect::kPosix;

// "\" and ":" separate, ";" separates list entries, "/" also starts an option.
constexpr bool hasDosPaths(Dialect dialect) {
  return dialect != Dialect::kPosix;
}

// Length limits: the DOS rules' own, and under POSIX and Windows 4095 bytes (the host's)
// for each.
struct NameLimits {
  std::size_t directory;    // 67 / 4095
  std::size_t baseName;     // 8 / 4095
  std::size_t extension;    // 4 / 4095
  std::size_t builtName;    // 79 / 4095
  std::size_t heldName;     // 80 / 4095 (paths found, library header lines)
  std::size_t optionValue;  // 38 / 4095
  std::size_t environment;  // 255 / 4095
  std::size_t commandWord;  // 40 / 4095 (command-line words)
};

constexpr NameLimits limitsOf(Dialect dialect) {
  if (dialect == Dialect::kDos) {
    return {67, 8, 4, 79, 80, 38, 255, 40};
  }
  return {4095, 4095, 4095, 4095, 4095, 4095, 4095, 4095};
}

}  // namespace kuv
