// The Japanese usage screen and the English help screen.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kuv {

enum class HelpEncoding { kShiftJis, kUtf8 };

// 20 lines, each ending CR LF. Shift-JIS is the stored form; UTF-8 only for a
// person's terminal.
std::string usageText(HelpEncoding encoding);
std::string englishHelpText();

// UTF-8 when `fd` is a terminal and the locale's character set is UTF-8 (as
// host/terminal.h judges both); Shift-JIS for a pipe or a file.
HelpEncoding helpEncodingFor(int fd);

// The Shift-JIS bytes of a UTF-8 text made of ASCII, half-width katakana and
// the two-byte characters of the Japanese screen; empty for any other text.
std::optional<std::string> shiftJisOf(std::string_view utf8);

}  // namespace kuv
