// Console text: every message, report and help screen goes out as the exact bytes given.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kuv {

// What begins the text of an error line (after its bell: errorLine in run_end.h) and of a
// warning line. Whoever reads console text back tells the kinds of line by these.
inline constexpr std::string_view kErrorMark = " error: ";
inline constexpr std::string_view kWarningMark = " warning: ";

// Writes `text` to `console` byte for byte (no line ends added or translated) and sends it
// on at once: since nothing waits in the stream before it, a message leaves in one write
// when the stream's buffer holds it (a Windows console gets 64 KiB: host/terminal.h), never
// cut where a double-byte character could be split.
inline void print(std::FILE* console, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), console);
  std::fflush(console);
}

// The line a program prints as it begins to write: what it reads (or makes), " => ", and the
// file it writes.
inline std::string writingLine(std::string_view from, std::string_view to) {
  std::string line(from);
  line += " => ";
  line += to;
  line += "\r\n";
  return line;
}

// Console text as lines, each without its CR LF and its bells, for a reader that shows them
// apart (a last line without CR LF is one too).
inline std::vector<std::string> consoleLines(std::string_view text) {
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text.substr(at, 2) == "\r\n") {
      lines.push_back(std::move(line));
      line.clear();
      ++at;
    } else if (text[at] != '\a') {
      line += text[at];
    }
  }
  if (!line.empty()) {
    lines.push_back(std::move(line));
  }
  return lines;
}

// The first of consoleLines(text); "" when there is none.
inline std::string firstConsoleLine(std::string_view text) {
  std::vector<std::string> lines = consoleLines(text);
  return lines.empty() ? std::string() : std::move(lines.front());
}

}  // namespace kuv
