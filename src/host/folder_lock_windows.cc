// The folder lock on Windows, which locks no folders: a semaphore of one, named for the folder's
// volume and file index, so that every name of the folder takes the same one. A semaphore, not
// a mutex: a mutex lets its own thread in again, and a second lock of this process must wait.
#include <windows.h>

#include <cstdio>
#include <optional>

#include "host/folder_lock.h"
#include "host/wide_names.h"

namespace kuv {
namespace {

// The name of the folder's semaphore; nullopt when the folder can't be opened.
std::optional<std::wstring> semaphoreName(const std::string& folder) {
  const std::optional<std::wstring> name = wideFileName(folder.empty() ? "." : folder);
  if (!name) {
    return std::nullopt;
  }
  // FILE_FLAG_BACKUP_SEMANTICS opens a folder.
  const HANDLE opened =
      CreateFileW(name->c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (opened == INVALID_HANDLE_VALUE) {
    return std::nullopt;
  }
  BY_HANDLE_FILE_INFORMATION information{};
  const bool known = GetFileInformationByHandle(opened, &information) != 0;
  CloseHandle(opened);
  if (!known || (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    return std::nullopt;
  }
  wchar_t text[64];
  std::swprintf(text, 64, L"Local\\kuv-folder-%08lx-%08lx%08lx", information.dwVolumeSerialNumber,
                information.nFileIndexHigh, information.nFileIndexLow);
  return text;
}

}  // namespace

FolderLock::FolderLock(const std::string& folder) {
  const std::optional<std::wstring> name = semaphoreName(folder);
  if (!name) {
    return;
  }
  const HANDLE semaphore = CreateSemaphoreW(nullptr, 1, 1, name->c_str());
  if (semaphore == nullptr) {
    return;
  }
  if (WaitForSingleObject(semaphore, INFINITE) != WAIT_OBJECT_0) {
    CloseHandle(semaphore);
    return;
  }
  handle_ = reinterpret_cast<std::intptr_t>(semaphore);
}

FolderLock::~FolderLock() {
  if (handle_ != -1) {
    const HANDLE semaphore = reinterpret_cast<HANDLE>(handle_);
    ReleaseSemaphore(semaphore, 1, nullptr);
    CloseHandle(semaphore);
  }
}

}  // namespace kuv
