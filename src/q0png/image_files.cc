// Opening, overwrite checks, and output that takes its name only when complete.
#include "q0png/image_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include "run_end.h"

namespace kuv {

FileHandle openInputFile(const std::string& name) {
  FileHandle file = openForReading(name);
  if (!file) {
    endRun(ExitCode::kFile, errorLine("Can't open " + name));
  }
  return file;
}

void refuseOverwrite(const std::string& output, const std::string& kept) {
  if (isSameFile(output, kept)) {
    endRun(ExitCode::kFile, errorLine("Can't overwrite " + kept));
  }
}

namespace {

enum class Found { kNothing, kFile, kFolder, kOther, kBrokenLink };

struct FoundTarget {
  Found found;
  std::string path;  // the name, or where its symlinks lead
  mode_t mode = 0;   // a file's permissions
};

FoundTarget findTarget(const std::string& name) {
  struct stat info {};
  if (lstat(name.c_str(), &info) != 0) {
    return {Found::kNothing, name};
  }
  std::string path = name;
  if (S_ISLNK(info.st_mode)) {
    const std::unique_ptr<char, decltype(&std::free)> real(realpath(name.c_str(), nullptr),
                                                           &std::free);
    if (real == nullptr || stat(real.get(), &info) != 0) {
      return {Found::kBrokenLink, name};
    }
    path = real.get();
  }
  if (S_ISDIR(info.st_mode)) {
    return {Found::kFolder, path};
  }
  if (S_ISREG(info.st_mode)) {
    return {Found::kFile, path, static_cast<mode_t>(info.st_mode & 07777)};
  }
  return {Found::kOther, path};
}

// What a file made by fopen would get.
mode_t newFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return static_cast<mode_t>(0666) & ~mask;
}

// A new, empty file with `mode` beside `target`, named ".NAME.XXXXXX" so that a
// glob for the results never takes it; null when none can be made.
std::FILE* openTemporary(const std::string& target, mode_t mode, std::string& name) {
  const std::size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  // Short enough that the suffix still fits in a folder entry.
  name = folder + "." + target.substr(folder.size(), 200) + ".XXXXXX";
  const int fd = mkstemp(name.data());
  if (fd < 0) {
    name.clear();
    return nullptr;
  }
  std::FILE* file = fchmod(fd, mode) == 0 ? fdopen(fd, "wb") : nullptr;
  if (file == nullptr) {
    ::close(fd);
    unlink(name.c_str());
    name.clear();
  }
  return file;
}

}  // namespace

OutputFile::OutputFile(std::string name) : name_(std::move(name)) {
  const FoundTarget found = findTarget(name_);
  target_ = found.path;
  switch (found.found) {
    case Found::kFolder:
      failWrite();
    case Found::kOther:
      placing_ = Placing::kInPlace;
      file_ = std::fopen(name_.c_str(), "wb");
      break;
    case Found::kBrokenLink: {
      placing_ = Placing::kThroughLink;
      file_ = std::fopen(name_.c_str(), "wb");
      // The file just made, removed again on failure; never the link itself.
      const std::unique_ptr<char, decltype(&std::free)> made(realpath(name_.c_str(), nullptr),
                                                             &std::free);
      target_ = made != nullptr ? made.get() : "";
      break;
    }
    case Found::kFile:
      // Renaming would replace even a file that may not be written.
      if (access(target_.c_str(), W_OK) != 0) {
        failWrite();
      }
      replacesFile_ = true;
      file_ = openTemporary(target_, found.mode, temporary_);
      break;
    case Found::kNothing:
      file_ = openTemporary(target_, newFileMode(), temporary_);
      break;
  }
  if (file_ == nullptr) {
    failWrite();
  }
}

OutputFile::~OutputFile() {
  if (file_ != nullptr) {
    std::fclose(file_);
  }
  if (!temporary_.empty()) {
    unlink(temporary_.c_str());
  }
  if (placing_ == Placing::kThroughLink && !committed_ && !target_.empty()) {
    unlink(target_.c_str());
  }
}

void OutputFile::write(const void* bytes, std::size_t count) {
  if (std::fwrite(bytes, 1, count, file_) != count) {
    failWrite();
  }
}

void OutputFile::failWrite() const {
  endRun(ExitCode::kFile, errorLine("Can't write " + name_));
}

void OutputFile::close() {
  std::FILE* file = std::exchange(file_, nullptr);
  if (std::fclose(file) != 0) {
    failWrite();
  }
}

bool OutputFile::putInPlace() {
  if (placing_ != Placing::kRename) {
    return true;
  }
  if (std::rename(temporary_.c_str(), target_.c_str()) != 0) {
    return false;
  }
  temporary_.clear();
  return true;
}

void OutputFile::commit() {
  if (!putInPlace()) {
    failWrite();
  }
  committed_ = true;
}

void commitPair(OutputFile& image, OutputFile& header) {
  const std::string kept = image.temporary_ + "~";
  const bool keptOld = image.replacesFile_ && link(image.target_.c_str(), kept.c_str()) == 0;
  if (!image.putInPlace()) {
    if (keptOld) {
      unlink(kept.c_str());
    }
    image.failWrite();
  }
  if (!header.putInPlace()) {
    if (keptOld) {
      std::rename(kept.c_str(), image.target_.c_str());
    } else if (image.placing_ == OutputFile::Placing::kRename && !image.replacesFile_) {
      unlink(image.target_.c_str());
    }
    header.failWrite();  // an image made through a link goes with its OutputFile
  }
  image.committed_ = true;
  header.committed_ = true;
  if (keptOld) {
    unlink(kept.c_str());
  }
}

}  // namespace kuv
