// Opening, overwrite checks and the removal of unfinished output.
#include "q0png/image_files.h"

#include <sys/stat.h>

#include <utility>

#include "run_end.h"

namespace kuv {

FileHandle openForReading(const std::string& name) {
  FileHandle file(std::fopen(name.c_str(), "rb"));
  struct stat info {};
  // fopen succeeds on a directory here; reading it would fail later.
  if (!file || fstat(fileno(file.get()), &info) != 0 || S_ISDIR(info.st_mode)) {
    endRun(ExitCode::kFile, errorLine("Can't open " + name));
  }
  return file;
}

void refuseOverwrite(const std::string& output, const std::string& kept) {
  bool same = output == kept;
  struct stat outputInfo {};
  struct stat keptInfo {};
  if (!same && stat(output.c_str(), &outputInfo) == 0 && stat(kept.c_str(), &keptInfo) == 0) {
    same = outputInfo.st_dev == keptInfo.st_dev && outputInfo.st_ino == keptInfo.st_ino;
  }
  if (same) {
    endRun(ExitCode::kFile, errorLine("Can't overwrite " + kept));
  }
}

OutputFile::OutputFile(std::string name) : name_(std::move(name)) {
  file_ = std::fopen(name_.c_str(), "wb");
  if (file_ == nullptr) {
    failWrite();
  }
  struct stat info {};
  removable_ = lstat(name_.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

OutputFile::~OutputFile() {
  if (file_ != nullptr) {
    std::fclose(file_);
  }
  if (!kept_ && removable_) {
    std::remove(name_.c_str());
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

}  // namespace kuv
