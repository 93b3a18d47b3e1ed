// What the console is: the host's answers that the help's encoding rests on, and
// how bytes and readable text reach it. terminal_posix.cc answers on POSIX hosts,
// terminal_windows.cc on Windows.
#pragma once

#include <cstdio>
#include <string_view>

namespace kuv {

// Whether the stream with descriptor `fd` is a terminal (Windows: a console, not
// the NUL device), where a person reads it.
bool isTerminal(int fd);

// The same for an open stream.
bool isTerminal(std::FILE* stream);

// The descriptor of standard output.
int standardOutputDescriptor();

// Whether the character set of the locale that the environment names (LC_ALL,
// LC_CTYPE, LANG) is UTF-8. A locale that is not installed here (common over
// ssh: LANG=en_US.UTF-8 on a host that has only C.UTF-8) is judged by its
// name: the first of the three variables that is set and not empty, whose
// codeset part ".UTF-8" or ".utf8", in any case, means UTF-8. The program's
// own locale is left as it was. Windows: always true, since printForReader
// writes a console in wide characters, which it shows whatever its code page.
bool localeIsUtf8();

// Makes standard output take the program's bytes as they are (Windows would
// write each LF of text mode as CR LF, so CR LF as CR CR LF), and gives it a
// buffer of 64 KiB, so that a flush is one write (of a Windows console, not one
// per byte). Call once, first.
void useBinaryStandardOutput();

// Writes the UTF-8 `text` for a person to read: to a Windows console as wide
// characters (WriteConsoleW); anywhere else byte for byte, as print does.
void printForReader(std::FILE* stream, std::string_view text);

}  // namespace kuv
