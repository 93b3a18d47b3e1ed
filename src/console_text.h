// Console text: every message, report and help screen goes out as the exact bytes given.
#pragma once

#include <cstdio>
#include <string_view>

namespace kuv {

// Writes `text` to `console` byte for byte (no line ends added or translated) and sends it
// on at once: since nothing waits in the stream before it, a message leaves in one write
// when the stream's buffer holds it (a Windows console gets 64 KiB: host/terminal.h), never
// cut where a double-byte character could be split.
inline void print(std::FILE* console, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), console);
  std::fflush(console);
}

}  // namespace kuv
