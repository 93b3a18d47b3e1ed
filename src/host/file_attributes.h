// Giving a new file what decides who may read or write an old one (POSIX hosts only, for
// file_replacement_posix.cc).
#pragma once

#include <sys/stat.h>

#include <string>

namespace kuv {

// Gives the new file open as `fd` the owner and group (the group alone where the owner can't be
// given), mode and extended attributes of `target`, whose status is `old`; with no old file
// (null), nothing. False when not all of them could be given.
bool carryAttributesOf(const std::string& target, const struct stat* old, int fd);

}  // namespace kuv
