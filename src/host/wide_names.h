// Windows only: text between the program's bytes, which are the ANSI code page's, and the
// UTF-16 that the host gives and its wide (W) calls take. Used by the *_windows.cc files.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kuv {

// `text` in the ANSI code page, exactly. A character that the code page lacks becomes "?",
// never a best-fit look-alike ("l" for "ł"): no Windows name holds a "?", so what the word
// names stays a file that is not there, and a message shows it as the code page can.
std::string ansiText(std::wstring_view text);

// The bytes `text` of the ANSI code page in UTF-16; nullopt when they are no text of it (a
// lead byte without its second byte, a byte the code page leaves undefined).
std::optional<std::wstring> wideText(std::string_view text);

// The name that the W calls take for `name`: as given while its full path is shorter than
// MAX_PATH (260), so that NUL, CON and every other rule of short names keep their meaning;
// from 260 characters on the full path in the long form "\\?\C:\..." ("\\?\UNC\server\..."),
// which they take up to 32,767 characters. The long form is taken as it stands, without
// "." or ".." or "/", so the full path is made first, as the short names' rules make it.
std::wstring longForm(const std::wstring& name);

// The wide name of the file `path` for the W calls (wideText, then longForm); nullopt when
// `path` names no file (canNameFile) or is no text of the code page.
std::optional<std::wstring> wideFileName(std::string_view path);

// The words of the command line `line`, as the C runtime splits it: blanks and tabs between
// words; quotes hold blanks and are dropped; 2n backslashes before a quote are n backslashes
// and the quote opens or closes; 2n + 1 of them are n and a literal quote; inside quotes,
// two quotes are one literal quote; other backslashes stand as they are. The first word,
// the program's name, ends at the first blank or tab outside quotes and has no escapes.
std::vector<std::wstring> commandLineWords(std::wstring_view line);

}  // namespace kuv
