// The console on Windows: console detection, binary standard output, wide writes.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <string>

#include "console_text.h"
#include "host/terminal.h"

namespace kuv {
namespace {

// The console behind `stream`, or null for a pipe, a file or the NUL device.
HANDLE consoleOf(int fd) {
  const intptr_t handle = _get_osfhandle(fd);
  DWORD mode = 0;
  if (handle == -1 || !GetConsoleMode(reinterpret_cast<HANDLE>(handle), &mode)) {
    return nullptr;
  }
  return reinterpret_cast<HANDLE>(handle);
}

std::wstring wideOf(std::string_view utf8) {
  const int size = static_cast<int>(utf8.size());
  const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length > 0 ? length : 0), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), length);
  return wide;
}

}  // namespace

int standardOutputDescriptor() {
  return _fileno(stdout);
}

bool isTerminal(int fd) {
  // _isatty is true for NUL as well: only a console answers GetConsoleMode.
  return consoleOf(fd) != nullptr;
}

bool localeIsUtf8() {
  return true;
}

bool isTerminal(std::FILE* stream) {
  return isTerminal(_fileno(stream));
}

void useBinaryStandardOutput() {
  _setmode(_fileno(stdout), _O_BINARY);
  // The C runtime writes a console byte by byte (one call of the console each), unless the
  // stream has a buffer: with one, each flush of a message or a progress step is one write.
  if (consoleOf(_fileno(stdout)) != nullptr) {
    std::setvbuf(stdout, nullptr, _IOFBF, std::size_t{1} << 16);
  }
}

void printForReader(std::FILE* stream, std::string_view text) {
  HANDLE console = consoleOf(_fileno(stream));
  if (console == nullptr) {
    print(stream, text);
    return;
  }
  // What the stream holds goes first, so the order of the lines stays.
  std::fflush(stream);
  const std::wstring wide = wideOf(text);
  DWORD written = 0;
  WriteConsoleW(console, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
}

}  // namespace kuv
