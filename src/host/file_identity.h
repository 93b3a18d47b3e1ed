// What the host's file system says about names: files, folders, links, and which names are one
// file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kuv {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
// An open file, closed when the handle goes.
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// False for a name that no file on this host can have: one holding a NUL byte (a procedure
// file may put one in a word, and the C calls would act on the shorter name before it);
// on Windows also one holding "?" or "*" (but for the "\\?\" that opens a long name),
// which no Windows name holds and which a character stands for that the code page lacks.
bool canNameFile(std::string_view path);

// Every call below takes such a name for a name of no file: it is not found, not opened or
// made, and the same file only as itself.

// Opens `path` to read its bytes; null when it can't be opened or is a folder.
FileHandle openForReading(const std::string& path);

// Creates `path`, or empties it, to write bytes; null when that fails. A link chain that ends
// at a socket open in this process (/dev/stdout, /proc/self/fd/N), which can't be opened
// again, writes to that descriptor.
FileHandle openForWriting(const std::string& path);

// From the call on, openForReading and openForWriting of this process open only regular files
// (links followed): each opens without waiting and asks what it opened before using it, so a
// FIFO, a device or a socket is not opened and no call waits on one. For a server that must
// never block or spin on a name another user placed; kuv itself writes a FIFO as asked. Call it
// before other threads start.
void openRegularFilesOnly();

// True when `path` exists and is not a folder (unreadable files count).
bool isFoundFile(const std::string& path);

// True when `path` exists and is a folder, links followed.
bool isFolder(const std::string& path);

// True when `path` itself is a link, whether or not it leads anywhere (Windows: any reparse
// point, a junction too).
bool isSymbolicLink(const std::string& path);

// Makes the folder `path` with the host's default permissions; false when it can't be made, or
// something is there already.
bool createFolder(const std::string& path);

// True when `path` itself is a plain file: not a link, a folder or a device.
bool isPlainFile(const std::string& path);

// True when `path` is a regular file, links followed: not a folder, a device, a FIFO or a socket.
bool isRegularFile(const std::string& path);

// isFolder, isFoundFile and isPlainFile at once, for a caller that needs all three: what
// `path` is, from as few questions to the host as it takes.
enum class FileKind {
  kNothing,    // not found
  kFolder,     // isFolder
  kPlainFile,  // isFoundFile and isPlainFile
  kOtherFile,  // isFoundFile alone: a device, or a link to a file
};
FileKind fileKindOf(const std::string& path);

// True when `path`, links followed, is a device, a FIFO or a socket, such as /dev/stdout on a
// pipe: a stream, written where it is, with nothing in it to keep. Never on Windows.
bool isOpenStream(const std::string& path);

// What tells one content of a file from the next: which file it is, its size, and when it
// last changed to the host's finest tick (1 ns on POSIX, 100 ns on Windows), so that a file
// replaced within the same second still differs.
struct FileVersion {
  std::uint64_t volume = 0;
  std::uint64_t file = 0;
  std::uint64_t size = 0;
  std::int64_t changedSeconds = 0;  // since the host's epoch
  std::int64_t changedTicks = 0;    // within that second
  bool operator==(const FileVersion&) const = default;
};

// The version of the file `path` leads to (links followed); nullopt when nothing is there.
std::optional<FileVersion> fileVersionOf(const std::string& path);

// True when the two names are equal, or both lead to one existing file (links,
// hard links, "./a" and "a").
bool isSameFile(const std::string& left, const std::string& right);

// True when isSameFile(path, other) for one of `others`; `path` is looked up once.
bool isSameFileAsAny(const std::string& path, const std::vector<std::string>& others);

// Where writing `path` would create a file when `path` is a link, or a chain
// of them, that leads to nothing yet; for a loop of links (or a chain past 40),
// the link where following stopped, so that writing through it is refused too;
// empty for every other name.
std::string danglingLinkTarget(const std::string& path);

// The file that writing `path` writes: `path` itself when it is no link, else
// the file its links lead to, which need not exist yet; empty when writing can
// reach no file (a loop of links, a name of no file).
std::string writtenFile(const std::string& path);

// True when the two names, which need not exist, are one entry of one existing
// folder.
bool isSameFolderEntry(const std::string& left, const std::string& right);

// True when `left` and `right`, each the folder part of a name (empty for the current folder,
// else ending in a separator or a drive's ":"), lead to one existing folder.
bool isSameFolder(const std::string& left, const std::string& right);

// The name of the file that making `path` makes, as the host reads it: POSIX, `path` itself;
// Windows, without the dots and blanks that end its last component (Win32 drops them), but
// for a long form "\\?\...", which is taken as it stands.
std::string nameAsMade(const std::string& path);

// The other names under which the host opens the existing file `path` in its folder, each the
// folder part of `path` and another last component: Windows, its long name and its 8.3 short
// name where they differ from the one given; none on POSIX, and none for a missing file.
std::vector<std::string> otherNamesOf(const std::string& path);

}  // namespace kuv
