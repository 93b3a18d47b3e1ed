// A lock that the processes writing one folder's files take in turn, so that two of them
// editing one file each read the other's finished edit. folder_lock_posix.cc and
// folder_lock_windows.cc answer it.
#pragma once

#include <cstdint>
#include <string>

namespace kuv {

// Holds an exclusive lock on `folder` while it lives, waiting for one held by another process
// (or another FolderLock of this one) to go. Only writers that take it wait: it keeps no
// other program out. held() is false when the folder can't be opened or locked.
class FolderLock {
 public:
  explicit FolderLock(const std::string& folder);
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  bool held() const { return handle_ != -1; }

 private:
  std::intptr_t handle_ = -1;  // the folder's descriptor (POSIX), a semaphore's HANDLE (Windows)
};

}  // namespace kuv
