// Copies inside the kernel with copy_file_range, as cat does.
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "host/file_copy.h"

namespace kuv {
namespace {

// One call moves at most this much, so that no count overflows the call's own types.
constexpr std::uint64_t kMostBytesACall = std::uint64_t{1} << 30;

bool cannotCopy(int error) {
  return error == EXDEV || error == EINVAL || error == ENOSYS || error == EOPNOTSUPP ||
         error == EBADF || error == ETXTBSY;
}

bool refusedWrite(int error) {
  return error == ENOSPC || error == EDQUOT || error == EFBIG || error == EPERM;
}

}  // namespace

HostCopy copyBetweenFiles(std::FILE* from, std::FILE* to, std::uint64_t count) {
  const int input = fileno(from);
  const int output = fileno(to);
  HostCopy copy;
  while (copy.bytes < count) {
    const std::size_t ask = static_cast<std::size_t>(std::min(count - copy.bytes, kMostBytesACall));
    const ssize_t moved = copy_file_range(input, nullptr, output, nullptr, ask, 0);
    if (moved > 0) {
      copy.bytes += static_cast<std::uint64_t>(moved);
      continue;
    }
    if (moved == 0) {
      copy.end = CopyEnd::kInputEnded;
      return copy;
    }
    const int error = errno;
    if (error == EINTR) {
      continue;
    }
    if (copy.bytes == 0 && cannotCopy(error)) {
      copy.end = CopyEnd::kCannot;
    } else if (refusedWrite(error)) {
      copy.end = CopyEnd::kOutputRefused;
    } else {
      // Either side may have failed (EIO): the input is at fault when it has no next byte.
      char next = 0;
      const off_t at = lseek(input, 0, SEEK_CUR);
      copy.end = at >= 0 && pread(input, &next, 1, at) == 1 ? CopyEnd::kOutputRefused
                                                            : CopyEnd::kInputEnded;
    }
    return copy;
  }
  return copy;
}

bool cutFile(std::FILE* file, std::uint64_t bytes) {
  return ftruncate(fileno(file), static_cast<off_t>(bytes)) == 0;
}

}  // namespace kuv
