// Bytes moved from one open file to another by the host itself, without passing through
// this process. file_copy_posix.cc answers on POSIX hosts, file_copy_windows.cc on Windows.
#pragma once

#include <cstdint>
#include <cstdio>

namespace kuv {

enum class CopyEnd {
  kCopied,         // every byte asked for
  kCannot,         // the host copies nothing between these two files (a device, a pipe,
                   // two file systems, no such call): nothing was copied, positions unmoved
  kInputEnded,     // the input ended, or could not be read, after `bytes`
  kOutputRefused,  // the output took `bytes` and refused the next (a full disk, say)
};

struct HostCopy {
  std::uint64_t bytes = 0;  // copied by this call
  CopyEnd end = CopyEnd::kCopied;
};

// Copies `count` bytes from the position of `from` to the position of `to`, both moved on
// by the bytes copied. Both streams must be unbuffered and hold no bytes of their own.
HostCopy copyBetweenFiles(std::FILE* from, std::FILE* to, std::uint64_t count);

// The same through this process, a block at a time: what copyBetweenFiles goes on with where
// the kernel's copy stops short (it can't tell which side failed, nor is every end it sees
// the file's). Never kCannot on POSIX; always on Windows, which copies no other way.
HostCopy copyThroughProcess(std::FILE* from, std::FILE* to, std::uint64_t count);

// Cuts the open file `file` to its first `bytes` bytes; false when that fails.
bool cutFile(std::FILE* file, std::uint64_t bytes);

}  // namespace kuv
