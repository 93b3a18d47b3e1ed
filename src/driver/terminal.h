// What the console is: the host's answers that the help's encoding rests on.
// terminal_posix.cc answers them on POSIX hosts.
#pragma once

namespace kuv {

// Whether the stream with descriptor `fd` is a terminal, where a person reads it.
bool isTerminal(int fd);

// Whether the character set of the locale that the environment names (LC_ALL,
// LC_CTYPE, LANG) is UTF-8. A locale that is not installed here (common over
// ssh: LANG=en_US.UTF-8 on a host that has only C.UTF-8) is judged by its
// name: the first of the three variables that is set and not empty, whose
// codeset part ".UTF-8" or ".utf8", in any case, means UTF-8. The program's
// own locale is left as it was.
bool localeIsUtf8();

}  // namespace kuv
