// Replacement files on Windows: a new file beside the target, moved over it in one step.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "host/file_replacement.h"
#include "host/wide_names.h"
#include "host/windows_names.h"

namespace kuv {
namespace {

// How long a replacement waits for a name that is in use: longer than another run takes to
// move its file, short beside a run.
constexpr DWORD kReplaceWaitMs = 2000;

}  // namespace

// Windows files have no permission bits to carry over; a read-only target stays refused by
// mayWrite.
ReplacementFile createReplacementFor(const std::string& target) {
  const std::size_t start = windowsEntryStart(target);
  // At most 200 bytes of the entry, and never half of a double-byte character.
  std::size_t end = start;
  while (end < target.size() && end - start < 199) {
    end += isHostLeadByte(static_cast<std::uint8_t>(target[end])) ? 2U : 1U;
  }
  const std::string stem =
      target.substr(0, start) + "." + target.substr(start, end - start) + ".kuv-new-";
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    const std::string name =
        stem + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(attempt);
    const std::optional<std::wstring> wide = wideFileName(name);
    if (!wide) {
      return {};
    }
    // CREATE_NEW: never a file that is there already.
    HANDLE handle = CreateFileW(wide->c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      const DWORD error = GetLastError();
      if (error == ERROR_FILE_EXISTS) {
        continue;
      }
      ReplacementFile none;
      none.folderClosed = error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT;
      return none;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY | _O_WRONLY);
    FileHandle file(fd >= 0 ? _fdopen(fd, "wb") : nullptr);
    if (!file) {
      fd >= 0 ? _close(fd) : CloseHandle(handle);
      DeleteFileW(wide->c_str());
      return {};
    }
    return {std::move(file), name};
  }
  return {};
}

bool putInPlaceOf(const std::string& replacement, const std::string& target) {
  const std::optional<std::wstring> from = wideFileName(replacement);
  const std::optional<std::wstring> to = wideFileName(target);
  if (!from || !to) {
    return false;
  }
  // Another run may be moving its own file over `target` this very moment, or a reader that
  // shares nothing may hold it: both are over soon, so the move is tried again for a while.
  DWORD pause = 1;
  for (DWORD waited = 0;; waited += pause, pause = std::min<DWORD>(pause * 2, 50)) {
    if (MoveFileExW(from->c_str(), to->c_str(), MOVEFILE_REPLACE_EXISTING) != 0) {
      return true;
    }
    const DWORD error = GetLastError();
    const bool inUse = error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION ||
                       error == ERROR_LOCK_VIOLATION;
    if (!inUse || waited >= kReplaceWaitMs) {
      return false;
    }
    Sleep(pause);
  }
}

bool putInPlaceIfFree(const std::string& replacement, const std::string& target) {
  const std::optional<std::wstring> from = wideFileName(replacement);
  const std::optional<std::wstring> to = wideFileName(target);
  return from && to && MoveFileExW(from->c_str(), to->c_str(), 0) != 0;
}

bool removeFile(const std::string& path) {
  const std::optional<std::wstring> name = wideFileName(path);
  return name && DeleteFileW(name->c_str()) != 0;
}

bool addSecondName(const std::string& path, const std::string& name) {
  const std::optional<std::wstring> existing = wideFileName(path);
  const std::optional<std::wstring> second = wideFileName(name);
  return existing && second && CreateHardLinkW(second->c_str(), existing->c_str(), nullptr) != 0;
}

bool mayWrite(const std::string& path) {
  const std::optional<std::wstring> name = wideFileName(path);
  const DWORD attributes = name ? GetFileAttributesW(name->c_str()) : INVALID_FILE_ATTRIBUTES;
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) == 0;
}

// Windows carries no owners or attributes here, so a replacement always keeps what it can and
// nothing is written in place with a backup; a held replacement is one by its name.
ReplacementFile createHeldReplacementFor(const std::string& target) {
  return createReplacementFor(target);
}

bool putInPlaceOf(ReplacementFile& replacement, const std::string& target) {
  return putInPlaceOf(replacement.name, target);
}

bool putInPlaceIfFree(ReplacementFile& replacement, const std::string& target) {
  return putInPlaceIfFree(replacement.name, target);
}

void removeReplacement(ReplacementFile& replacement) {
  removeFile(replacement.name);
}

InPlaceFile openInPlaceWithBackup(const std::string& /*target*/) {
  return {};
}

bool putBackupBack(InPlaceFile& /*written*/) {
  return false;
}

void removeBackup(InPlaceFile& /*written*/) {}

}  // namespace kuv
