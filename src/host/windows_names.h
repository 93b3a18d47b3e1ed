// How the Windows host reads its own names, for its file calls: "\", "/" and a drive's ":"
// separate, and a lead byte of the ANSI code page takes the byte after it along.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "host/code_page.h"

namespace kuv {

// Where the entry's own name starts: just after the last separator that is no second byte of a
// pair; 0 when there is none.
inline std::size_t windowsEntryStart(std::string_view path) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < path.size();) {
    const bool pair = isHostLeadByte(static_cast<std::uint8_t>(path[i])) && i + 1 < path.size();
    if (!pair && (path[i] == '\\' || path[i] == '/' || path[i] == ':')) {
      start = i + 1;
    }
    i += pair ? 2 : 1;
  }
  return start;
}

}  // namespace kuv
