// Opening, overwrite checks and the removal of unfinished output.
#include "q0png/image_files.h"

#include <utility>

#include "files/dialect.h"
#include "files/dos_lookup.h"
#include "run_end.h"

namespace kuv {

std::string findInputFile(const std::string& completedName, std::string_view extension) {
  std::string found = findFileInFolder("", completedName, extension, false, kHostDialect);
  return found.empty() ? completedName : found;
}

FileHandle openInputFile(const std::string& name) {
  FileHandle file = openForReading(name);
  if (!file) {
    endRun(ExitCode::kFile, errorLine("Can't open " + name));
  }
  return file;
}

void endCantOverwrite(const std::string& name) {
  endRun(ExitCode::kFile, errorLine("Can't overwrite " + name));
}

void refuseOverwrite(const std::string& output, const std::string& kept) {
  if (isSameFile(output, kept)) {
    endCantOverwrite(kept);
  }
}

void refuseOverwrite(const std::string& output, const std::string& completed,
                     const std::string& kept) {
  if (output == completed) {
    endCantOverwrite(kept);
  }
  refuseOverwrite(output, kept);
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
