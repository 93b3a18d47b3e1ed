// What the tests and fuzz targets ask of the host beyond the programs' own calls: the
// environment, folders and streams of their own, terminals, sockets, a full disk.
// test_host_posix.cc answers on POSIX hosts, test_host_windows.cc on Windows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kuv {

// Sets the environment variable `name`, or removes it given nullopt. Windows has no empty
// variables: an empty value removes it there.
void setEnvironmentVariable(const std::string& name, const std::optional<std::string>& value);

// The name under which a test reaches the file `path`: POSIX, as it is; Windows, the path in
// the ANSI code page, as kuv.exe names files (std::filesystem would take UTF-8 there), and
// always in the long form "\\?\C:\...", so that fixtures of any length are made.
std::filesystem::path fixturePath(const std::string& path);

// Makes the folder `path`; true when made. Windows: as fixturePath names it.
bool makeHostFolder(const std::string& path);

// True when `path` names an entry of a folder, links not followed (Windows: as fixturePath
// names it).
bool hostEntryExists(const std::string& path);

// The 8.3 short name that the file system gives the existing file `path` in the current
// folder; empty where it gives none (always on POSIX). Windows: as fixturePath names it.
std::string shortNameOf(const std::string& path);

// True when this process reads and writes any file, whatever its permissions (root). Never
// on Windows.
bool runsAsRoot();

// The mask of permissions that new files are made without (umask); 0 on Windows.
unsigned fileCreationMask();

// The ANSI code page of this process on Windows; 0 on a POSIX host, which has none.
unsigned ansiCodePage();

// A read-write stream that leaves nothing behind: a temporary file, deleted when closed.
std::FILE* scratchStream();

// A stream that reads a copy of `bytes` from memory (the null device when there are none);
// null when it can't be made. Windows: a scratch stream holding them.
std::FILE* memoryStream(std::string_view bytes);

// A stream whose reads or writes are these calls, each returning the bytes it took or gave
// (0 at the end) or -1 for a failure; the stream keeps a copy of them until it is closed. Null
// where the host has no such streams (Windows).
struct StreamCalls {
  std::function<std::ptrdiff_t(char* buffer, std::size_t size)> read;
  std::function<std::ptrdiff_t(const char* data, std::size_t size)> write;
};
std::FILE* streamOfCalls(const StreamCalls& calls, const char* mode);

// A fresh folder of our own under `base`, named `prefix` and a unique suffix; empty when none
// can be made.
std::string makeFreshFolder(const std::string& base, const std::string& prefix);

// The quickest place for many short-lived folders: TMPDIR when set, else the memory-backed
// /dev/shm when it can be written, else /tmp (Windows: the temporary folder).
std::string quickScratchBase();

// Makes a socket file at `path`: it exists and is no folder, yet no one can open it, not even
// root. Empty when made; otherwise why not (always on Windows, which has no such files).
std::string makeSocketFile(const std::string& path);

// Makes a FIFO (a named pipe) at `path`; true when made (never on Windows, which has none).
bool makeFifo(const std::string& path);

// While it lives, no new file can be made in the folder `path`, while the files in it can
// still be written: its write permission is taken away, or for root, who needs none, it is made
// immutable. `held()` is false where neither can be done (a file system without immutable
// folders, Windows).
class ClosedFolder {
 public:
  explicit ClosedFolder(const std::string& path);
  ~ClosedFolder();
  ClosedFolder(const ClosedFolder&) = delete;
  ClosedFolder& operator=(const ClosedFolder&) = delete;
  bool held() const { return held_; }

 private:
  std::string path_;
  bool held_ = false;
  int savedFlags_ = 0;  // root: the folder's flags before
};

// A pseudo-terminal and a pipe, for what a program does on a terminal and off one; both
// closed when it goes. `opened()` is false where the host has no pseudo-terminals (Windows).
class TerminalAndPipe {
 public:
  TerminalAndPipe();
  ~TerminalAndPipe();
  TerminalAndPipe(const TerminalAndPipe&) = delete;
  TerminalAndPipe& operator=(const TerminalAndPipe&) = delete;
  bool opened() const { return terminal_ >= 0 && pipe_[1] >= 0; }
  int terminal() const { return terminalSide_; }  // the side a program writes to
  int pipe() const { return pipe_[1]; }           // the writing end

 private:
  int terminal_ = -1;
  int terminalSide_ = -1;
  int pipe_[2] = {-1, -1};
};

// A full disk, for files: while it lives, writes past `bytes` in any file of this process
// fail (and raise no signal). `held()` is false where the host can't limit them (Windows).
class FileSizeLimit {
 public:
  explicit FileSizeLimit(std::uint64_t bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  bool held() const { return held_; }

 private:
  bool held_ = false;
  std::uint64_t savedSoft_ = 0;
  std::uint64_t savedHard_ = 0;
  void (*savedHandler_)(int) = nullptr;
};

// While it lives, whatever the process writes to standard error goes to the file `path`
// instead. `held()` is false when that could not be arranged.
class StandardErrorToFile {
 public:
  explicit StandardErrorToFile(const std::string& path);
  ~StandardErrorToFile();
  StandardErrorToFile(const StandardErrorToFile&) = delete;
  StandardErrorToFile& operator=(const StandardErrorToFile&) = delete;
  bool held() const { return saved_ >= 0; }

 private:
  int saved_ = -1;
};

}  // namespace kuv
