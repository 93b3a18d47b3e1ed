// Console text: every message, report and help screen goes out as the exact bytes given.
#pragma once

#include <cstdio>
#include <string_view>

namespace kuv {

// Writes `text` to `console` byte for byte: no line ends added or translated.
inline void print(std::FILE* console, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), console);
}

}  // namespace kuv
