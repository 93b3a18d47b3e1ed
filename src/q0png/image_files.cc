// Opening, overwrite checks and the removal of unfinished output.
#include "q0png/image_files.h"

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

OutputFile::OutputFile(std::string name) : name_(std::move(name)) {
  file_ = openForWriting(name_).release();
  if (file_ == nullptr) {
    failWrite();
  }
  removable_ = isPlainFile(name_);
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
