// Opening, and output that takes its name only when complete.
#include "q0png/image_files.h"

#include <cstdio>
#include <utility>

#include "host/file_replacement.h"
#include "run_end.h"

namespace kuv {

FileHandle openInputFile(const std::string& name) {
  FileHandle file = openForReading(name);
  if (!file) {
    endRun(ExitCode::kFile, errorLine("Can't open " + name));
  }
  return file;
}

OutputFile::OutputFile(std::string name) : name_(std::move(name)), target_(writtenFile(name_)) {
  if (target_.empty() || isFolder(target_)) {
    failWrite();
  }
  const bool exists = isFoundFile(target_);
  if (exists && !isPlainFile(target_)) {
    inPlace_ = true;  // a device or a pipe: no contents to keep
    file_ = openForWriting(name_);
  } else {
    // Renaming would replace even a file that may not be written.
    replacesFile_ = exists;
    if (replacesFile_ && !mayWrite(target_)) {
      failWrite();
    }
    ReplacementFile replacement = createReplacementFor(target_);
    file_ = std::move(replacement.file);
    temporary_ = std::move(replacement.name);
  }
  if (!file_) {
    failWrite();
  }
}

OutputFile::~OutputFile() {
  file_.reset();
  if (!temporary_.empty()) {
    std::remove(temporary_.c_str());
  }
}

void OutputFile::write(const void* bytes, std::size_t count) {
  if (std::fwrite(bytes, 1, count, file_.get()) != count) {
    failWrite();
  }
}

void OutputFile::failWrite() const {
  endRun(ExitCode::kFile, errorLine("Can't write " + name_));
}

void OutputFile::close() {
  if (std::fclose(file_.release()) != 0) {
    failWrite();
  }
}

bool OutputFile::putInPlace() {
  if (inPlace_) {
    return true;
  }
  if (!putInPlaceOf(temporary_, target_)) {
    return false;
  }
  temporary_.clear();
  return true;
}

void OutputFile::commit() {
  if (!putInPlace()) {
    failWrite();
  }
}

void commitPair(OutputFile& image, OutputFile& header) {
  const std::string kept = image.temporary_ + "~";
  const bool keptOld = image.replacesFile_ && addSecondName(image.target_, kept);
  if (!image.putInPlace()) {
    if (keptOld) {
      std::remove(kept.c_str());
    }
    image.failWrite();
  }
  if (!header.putInPlace()) {
    if (keptOld) {
      putInPlaceOf(kept, image.target_);  // the old image back
    } else if (!image.inPlace_ && !image.replacesFile_) {
      std::remove(image.target_.c_str());
    }
    header.failWrite();
  }
  if (keptOld) {
    std::remove(kept.c_str());
  }
}

}  // namespace kuv
