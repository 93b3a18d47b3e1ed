// Child processes through CreateProcess and anonymous pipes.
#include <windows.h>

#include <cstdint>

#include "host/child_process.h"

namespace kuv {
namespace {

// One word as the C runtime of the child splits it again: quoted when it holds a blank, a
// tab or a quote (or is empty); backslashes are doubled only before a quote.
std::string quoted(const std::string& word) {
  if (!word.empty() && word.find_first_of(" \t\"") == std::string::npos) {
    return word;
  }
  std::string text = "\"";
  std::size_t backslashes = 0;
  // A run of backslashes is held back until the next character shows whether it must be doubled.
  // For a\"b the run is 1 when the quote comes, so 2 * 1 + 1 = 3 backslashes go before it: two
  // stand for the one, the third escapes the quote.
  for (char c : word) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    text.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    backslashes = 0;
    text.push_back(c);
  }
  // The closing quote follows these, so a trailing run is doubled too, or the last backslash would
  // escape that quote.
  text.append(2 * backslashes, '\\');
  return text + "\"";
}

// Reads until ReadFile fails or gives no bytes. A pipe ends only when every handle to its write
// end is closed, so the caller must close its own first.
std::string drain(HANDLE pipe) {
  std::string bytes;
  char chunk[65536];
  DWORD got = 0;
  while (ReadFile(pipe, chunk, sizeof chunk, &got, nullptr) && got > 0) {
    bytes.append(chunk, got);
  }
  return bytes;
}

std::wstring wideOf(const std::string& text, UINT codePage) {
  const int size = static_cast<int>(text.size());
  // UTF-16 takes at most one unit for each byte of UTF-8, so this is room enough; the resize below
  // cuts the rest. The explicit size carries the NULs inside an environment block across. A failed
  // conversion gives an empty string.
  std::wstring wide(text.size(), L'\0');
  const int length = MultiByteToWideChar(codePage, 0, text.data(), size, wide.data(), size);
  wide.resize(static_cast<std::size_t>(length > 0 ? length : 0));
  return wide;
}

std::string utf8Of(std::wstring_view text) {
  const int size = static_cast<int>(text.size());
  // The first call only measures, since one UTF-16 unit can take up to three bytes.
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), size, bytes.data(), length, nullptr, nullptr);
  return bytes;
}

struct Pipe {
  HANDLE read = nullptr;
  HANDLE write = nullptr;
};

// A pipe whose write end the child inherits.
bool makePipe(Pipe& pipe) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  // Both ends are created inheritable, then the read end is withdrawn, so that the child doesn't
  // hold the reading side of its own output.
  return CreatePipe(&pipe.read, &pipe.write, &inherit, 0) &&
         SetHandleInformation(pipe.read, HANDLE_FLAG_INHERIT, 0);
}

}  // namespace

ChildRun runChild(const std::vector<std::string>& command,
                  const std::vector<std::string>& environment, ChildText text) {
  ChildRun result;
  std::string commandLine;
  for (const std::string& word : command) {
    if (!commandLine.empty()) {
      commandLine.push_back(' ');
    }
    commandLine += quoted(word);
  }
  std::string block;
  for (const std::string& entry : environment) {
    block += entry;
    block.push_back('\0');
  }
  block.push_back('\0');
  // The wide calls, as a shell makes them: the narrow ones would turn UTF-8 into the code page.
  const UINT codePage = text == ChildText::kUtf8 ? CP_UTF8 : CP_ACP;
  std::wstring wideLine = wideOf(commandLine, codePage);
  std::wstring wideBlock = wideOf(block, codePage);
  Pipe out;
  Pipe err;
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE nothing = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                               OPEN_EXISTING, 0, nullptr);
  if (!makePipe(out) || !makePipe(err) || nothing == INVALID_HANDLE_VALUE) {
    for (HANDLE handle : {out.read, out.write, err.read, err.write, nothing}) {
      if (handle != nullptr && handle != INVALID_HANDLE_VALUE) {
        CloseHandle(handle);
      }
    }
    return result;
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nothing;
  startup.hStdOutput = out.write;
  startup.hStdError = err.write;
  PROCESS_INFORMATION process{};
  BOOL started = FALSE;
  DWORD startError = 0;
  // Wine under a heavy load now and then fails a start; the program never ran, so it is
  // simply started again.
  for (int attempt = 0; attempt < 3 && !started; ++attempt) {
    started =
        CreateProcessW(nullptr, wideLine.data(), nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT,
                       wideBlock.data(), nullptr, &startup, &process);
    startError = started ? 0 : GetLastError();
  }
  CloseHandle(out.write);
  CloseHandle(err.write);
  CloseHandle(nothing);
  if (started) {
    // The programs run here write little or nothing to stderr, so draining stdout first
    // cannot deadlock on it.
    result.output = drain(out.read);
    result.errors = drain(err.read);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    if (GetExitCodeProcess(process.hProcess, &code)) {
      result.exitCode = static_cast<int>(code);
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  } else {
    result.errors = "CreateProcess failed, error " + std::to_string(startError);
  }
  CloseHandle(out.read);
  CloseHandle(err.read);
  return result;
}

StartedChild startChild(const std::vector<std::string>& command) {
  std::string commandLine;
  for (const std::string& word : command) {
    commandLine += (commandLine.empty() ? "" : " ") + quoted(word);
  }
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE nothing =
      CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  &inherit, OPEN_EXISTING, 0, nullptr);
  if (nothing == INVALID_HANDLE_VALUE) {
    return {};
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nothing;
  startup.hStdOutput = nothing;
  startup.hStdError = nothing;
  PROCESS_INFORMATION process{};
  std::wstring wideLine = wideOf(commandLine, CP_ACP);
  const BOOL started = CreateProcessW(nullptr, wideLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                      nullptr, &startup, &process);
  CloseHandle(nothing);
  if (!started) {
    return {};
  }
  CloseHandle(process.hThread);
  return StartedChild{static_cast<long long>(reinterpret_cast<std::intptr_t>(process.hProcess))};
}

// Ends the child with exit code 1 but leaves its handle open, so waitForChild is still due
// afterwards, and this must not be called after it.
void killChild(const StartedChild& child) {
  if (child.id != -1) {
    TerminateProcess(reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(child.id)), 1);
  }
}

// Closes the handle, so call it once for each child.
int waitForChild(const StartedChild& child) {
  if (child.id == -1) {
    return -1;
  }
  HANDLE process = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(child.id));
  WaitForSingleObject(process, INFINITE);
  DWORD code = 0;
  const bool exited = GetExitCodeProcess(process, &code) != 0;
  CloseHandle(process);
  return exited ? static_cast<int>(code) : -1;
}

std::vector<std::string> currentEnvironment(ChildText text) {
  std::string block;
  if (text == ChildText::kUtf8) {
    wchar_t* strings = GetEnvironmentStringsW();
    std::size_t size = 0;
    // Stops at the first NUL of the final pair. For A=1\0B=2\0\0 that is index 7, and size + 1 = 8
    // units keep the last entry's own NUL.
    while (strings != nullptr && (strings[size] != L'\0' || strings[size + 1] != L'\0')) {
      ++size;
    }
    block = utf8Of(std::wstring_view(strings, strings == nullptr ? 0 : size + 1));
    FreeEnvironmentStringsW(strings);
  } else {
    char* strings = GetEnvironmentStringsA();
    std::size_t size = 0;
    while (strings != nullptr && (strings[size] != '\0' || strings[size + 1] != '\0')) {
      ++size;
    }
    block.assign(strings, strings == nullptr ? 0 : size + 1);
    FreeEnvironmentStringsA(strings);
  }
  std::vector<std::string> entries;
  for (std::size_t start = 0, end; start < block.size(); start = end + 1) {
    end = block.find('\0', start);
    end = end == std::string::npos ? block.size() : end;
    // Empty pieces are dropped.
    if (end > start) {
      entries.push_back(block.substr(start, end - start));
    }
  }
  return entries;
}

// Only a to z change, whatever the locale, so Path and PATH give one key.
std::string environmentKey(std::string_view name) {
  std::string key(name);
  for (char& c : key) {
    c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  }
  return key;
}

}  // namespace kuv
