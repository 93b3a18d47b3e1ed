// What the program is given to read besides its files: its command words and its
// environment variables, both in the bytes of the host's names (on Windows the ANSI code
// page, converted exactly from the UTF-16 that the host keeps them in).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kuv {

// The words after the program's name. POSIX: argv as it is. Windows: the UTF-16 command
// line, split as the C runtime splits it, each word in the code page; a character that the
// code page lacks becomes "?", so that such a word names no file (host/file_identity.h).
std::vector<std::string> commandWords(int argc, char** argv);

// The value of the environment variable `name`; nullopt when it is not set (Windows: or
// empty, which it hardly tells apart). Windows: looked up as the host does (without regard
// to case), the value converted like the words.
std::optional<std::string> environmentVariable(const std::string& name);

}  // namespace kuv
