// The terminal test and the locale's character set on POSIX hosts.
#include <langinfo.h>
#include <unistd.h>

#include <clocale>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "console_text.h"
#include "host/terminal.h"

namespace kuv {
namespace {

bool namesUtf8(std::string_view codeset) {
  std::string lower;
  for (const char c : codeset) {
    lower += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return lower == "utf-8" || lower == "utf8";
}

// A locale name is language[_territory][.codeset][@modifier].
bool localeNameSaysUtf8(std::string_view name) {
  const std::size_t point = name.find('.');
  if (point == std::string_view::npos) {
    return false;
  }
  const std::string_view codeset = name.substr(point + 1);
  return namesUtf8(codeset.substr(0, codeset.find('@')));
}

// The variable that decides the character set, as setlocale reads them.
std::string_view localeName() {
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') {
      return value;
    }
  }
  return "";
}

}  // namespace

int standardOutputDescriptor() {
  return STDOUT_FILENO;
}

bool isTerminal(int fd) {
  return isatty(fd) != 0;
}

bool isTerminal(std::FILE* stream) {
  return isTerminal(fileno(stream));
}

void useBinaryStandardOutput() {
  // Every message is flushed whole, so the buffer only decides how many writes a flush
  // takes: one, for the progress of a whole block of lines too. Given here, it spares the
  // C library's own questions about the stream (its kind and whether it is a terminal).
  static char buffer[std::size_t{1} << 16];
  std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
}

void printForReader(std::FILE* stream, std::string_view text) {
  print(stream, text);
}

bool localeIsUtf8() {
  // Only a look at the user's locale: numbers and the rest stay in "C".
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  const std::string previous = current != nullptr ? current : "C";
  const bool installed = std::setlocale(LC_CTYPE, "") != nullptr;
  const bool utf8 = installed ? namesUtf8(nl_langinfo(CODESET)) : localeNameSaysUtf8(localeName());
  std::setlocale(LC_CTYPE, previous.c_str());
  return utf8;
}

}  // namespace kuv
