// Windows copies whole files only: every image passes through the process there.
#include "host/file_copy.h"

namespace kuv {

HostCopy copyBetweenFiles(std::FILE* /*from*/, std::FILE* /*to*/, std::uint64_t /*count*/) {
  return {0, CopyEnd::kCannot};
}

HostCopy copyThroughProcess(std::FILE* /*from*/, std::FILE* /*to*/, std::uint64_t /*count*/) {
  return {0, CopyEnd::kCannot};
}

bool cutFile(std::FILE* /*file*/, std::uint64_t /*bytes*/) {
  return false;
}

}  // namespace kuv
