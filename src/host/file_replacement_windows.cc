// Replacement files on Windows: a new file beside the target, moved over it in one step.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <string>
#include <utility>

#include "host/file_replacement.h"
#include "host/windows_names.h"

namespace kuv {

// Windows files have no permission bits to carry over; a read-only target stays refused by
// mayWrite.
ReplacementFile createReplacementFor(const std::string& target) {
  const std::size_t start = windowsEntryStart(target);
  const std::string stem = target.substr(0, start) + "." + target.substr(start, 200) + ".";
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    const std::string name =
        stem + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(attempt);
    // CREATE_NEW: never a file that is there already.
    HANDLE handle = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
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
      DeleteFileA(name.c_str());
      return {};
    }
    return {std::move(file), name};
  }
  return {};
}

bool putInPlaceOf(const std::string& replacement, const std::string& target) {
  return MoveFileExA(replacement.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

bool putInPlaceIfFree(const std::string& replacement, const std::string& target) {
  return MoveFileExA(replacement.c_str(), target.c_str(), 0) != 0;
}

bool addSecondName(const std::string& path, const std::string& name) {
  return CreateHardLinkA(name.c_str(), path.c_str(), nullptr) != 0;
}

bool mayWrite(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) == 0;
}

}  // namespace kuv
