// What decides who may reach a file, carried to its replacement on a POSIX host: owner, group,
// mode, and the extended attributes, the access-control list among them.
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/file_attributes.h"

namespace kuv {
namespace {

std::vector<std::string> namesIn(const std::vector<char>& list) {
  std::vector<std::string> names;
  for (std::size_t at = 0; at < list.size(); at += names.back().size() + 1) {
    names.emplace_back(list.data() + at);
  }
  return names;
}

// The extended attribute names of `path`, or of `fd` when `path` is null.
std::vector<std::string> attributeNames(const char* path, int fd) {
  const ssize_t size = path ? listxattr(path, nullptr, 0) : flistxattr(fd, nullptr, 0);
  if (size <= 0) {
    return {};
  }
  std::vector<char> list(static_cast<std::size_t>(size));
  const ssize_t got =
      path ? listxattr(path, list.data(), list.size()) : flistxattr(fd, list.data(), list.size());
  list.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  return namesIn(list);
}

std::vector<char> attributeValue(const char* path, int fd, const std::string& name) {
  const ssize_t size =
      path ? getxattr(path, name.c_str(), nullptr, 0) : fgetxattr(fd, name.c_str(), nullptr, 0);
  std::vector<char> value(size > 0 ? static_cast<std::size_t>(size) : 0);
  const ssize_t got = path ? getxattr(path, name.c_str(), value.data(), value.size())
                           : fgetxattr(fd, name.c_str(), value.data(), value.size());
  value.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  return value;
}

// The new file gets exactly the old one's attributes (the access-control list among them, as
// system.posix_acl_access): an inherited default list is dropped too. False when one can't be.
bool carryAttributes(int fd, const std::string& target) {
  const std::vector<std::string> old = attributeNames(target.c_str(), -1);
  bool all = true;
  for (const std::string& name : attributeNames(nullptr, fd)) {
    if (std::find(old.begin(), old.end(), name) == old.end() &&
        fremovexattr(fd, name.c_str()) != 0) {
      all = false;
    }
  }
  for (const std::string& name : old) {
    const std::vector<char> value = attributeValue(target.c_str(), -1, name);
    if (fsetxattr(fd, name.c_str(), value.data(), value.size(), 0) != 0 &&
        attributeValue(nullptr, fd, name) != value) {
      all = false;
    }
  }
  return all;
}

// Only root may give another owner, and only a group the user belongs to: the group is tried
// alone when both can't be given. True when the file has both now.
bool carryOwner(int fd, const struct stat& old) {
  if (fchown(fd, old.st_uid, old.st_gid) != 0) {
    static_cast<void>(fchown(fd, static_cast<uid_t>(-1), old.st_gid));
  }
  struct stat now {};
  return fstat(fd, &now) == 0 && now.st_uid == old.st_uid && now.st_gid == old.st_gid;
}

}  // namespace

// Owner first: a change of owner strips the mode of its set-user bits. A file system without
// modes (FAT) refuses the mode; its files all have the mount's.
bool carryAttributesOf(const std::string& target, const struct stat* old, int fd) {
  if (old == nullptr) {
    return true;  // made as a new file is
  }
  const bool owner = carryOwner(fd, *old);
  static_cast<void>(fchmod(fd, old->st_mode & 07777));
  return carryAttributes(fd, target) && owner;
}

}  // namespace kuv
