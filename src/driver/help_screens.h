// The Japanese usage screen and the English help screen.
#pragma once

#include <string>

namespace kuv {

enum class HelpEncoding { kShiftJis, kUtf8 };

// 20 lines, each ending CR LF. Shift-JIS is the stored form; UTF-8 only for a
// person's terminal.
std::string usageText(HelpEncoding encoding);
std::string englishHelpText();

// UTF-8 when `fd` is a terminal and the locale's character set is UTF-8.
HelpEncoding helpEncodingFor(int fd);

}  // namespace kuv
