// Copies inside the kernel with copy_file_range, as cat does.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>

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

std::size_t nextAsk(std::uint64_t count, std::uint64_t done, std::size_t most) {
  return static_cast<std::size_t>(std::min<std::uint64_t>(count - done, most));
}

// The rest of a copy that the kernel's call stopped short of, through this process: a read
// that gives nothing or fails is the input's end, a write that takes less the output's
// refusal. It also tells which side failed, which the kernel's call does not, and where the
// call saw an end that a read does not (a file system that copies less than it holds).
HostCopy copyOnThroughProcess(int input, int output, std::uint64_t count, HostCopy copy) {
  std::array<char, std::size_t{1} << 16> buffer{};
  while (copy.bytes < count) {
    const ssize_t got = read(input, buffer.data(), nextAsk(count, copy.bytes, buffer.size()));
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got <= 0) {
      copy.end = CopyEnd::kInputEnded;
      return copy;
    }
    for (ssize_t put = 0; put < got;) {
      const ssize_t wrote = write(output, buffer.data() + put, static_cast<std::size_t>(got - put));
      if (wrote < 0 && errno == EINTR) {
        continue;
      }
      if (wrote <= 0) {
        copy.bytes += static_cast<std::uint64_t>(put);
        copy.end = CopyEnd::kOutputRefused;
        return copy;
      }
      put += wrote;
    }
    copy.bytes += static_cast<std::uint64_t>(got);
  }
  return copy;
}

}  // namespace

HostCopy copyBetweenFiles(std::FILE* from, std::FILE* to, std::uint64_t count) {
  const int input = fileno(from);
  const int output = fileno(to);
  HostCopy copy;
  while (copy.bytes < count) {
    const ssize_t moved = copy_file_range(input, nullptr, output, nullptr,
                                          nextAsk(count, copy.bytes, kMostBytesACall), 0);
    if (moved > 0) {
      copy.bytes += static_cast<std::uint64_t>(moved);
      continue;
    }
    const int error = moved < 0 ? errno : 0;
    if (error == EINTR) {
      continue;
    }
    if (copy.bytes == 0 && cannotCopy(error)) {
      copy.end = CopyEnd::kCannot;
      return copy;
    }
    if (refusedWrite(error)) {
      copy.end = CopyEnd::kOutputRefused;
      return copy;
    }
    return copyOnThroughProcess(input, output, count, copy);
  }
  return copy;
}

HostCopy copyThroughProcess(std::FILE* from, std::FILE* to, std::uint64_t count) {
  return copyOnThroughProcess(fileno(from), fileno(to), count, {});
}

bool cutFile(std::FILE* file, std::uint64_t bytes) {
  return ftruncate(fileno(file), static_cast<off_t>(bytes)) == 0;
}

}  // namespace kuv
