// Output under a temporary name beside the file it replaces, put in place at the end.
#include "files/output_file.h"

#include <cstdio>
#include <utility>

#include "host/file_replacement.h"
#include "run_end.h"

namespace kuv {

OutputFile::OutputFile(std::string name, Leftover leftover)
    : name_(std::move(name)), target_(writtenFile(name_)), leftover_(leftover) {
  const FileKind kind = target_.empty() ? FileKind::kNothing : fileKindOf(target_);
  if (target_.empty() || kind == FileKind::kFolder) {
    return;
  }
  replacesFile_ = kind != FileKind::kNothing;
  if (kind == FileKind::kOtherFile) {
    inPlace_ = true;
    file_ = openForWriting(name_);
    return;
  }
  // Renaming would replace even a file that may not be written.
  if (replacesFile_ && !mayWrite(target_)) {
    return;
  }
  ReplacementFile replacement = createReplacementFor(target_);
  if (replacement.file) {
    file_ = std::move(replacement.file);
    temporary_ = std::move(replacement.name);
  } else if (replacement.folderClosed) {
    inPlace_ = true;
    file_ = openForWriting(name_);
  }
  // Else (a full disk, say) writing in place would only empty the old file.
}

OutputFile::~OutputFile() {
  abandon();
}

void OutputFile::abandon() {
  file_.reset();
  if (temporary_.empty()) {
    return;
  }
  // Never over a file, not even one that took the name while this run wrote.
  if (leftover_ == Leftover::kNothing || !putInPlaceIfFree(temporary_, target_)) {
    removeFile(temporary_);
  }
  temporary_.clear();
}

void OutputFile::write(const void* bytes, std::size_t count) {
  if (std::fwrite(bytes, 1, count, file_.get()) != count) {
    failWrite();
  }
}

void OutputFile::failWrite() const {
  endRun(ExitCode::kFile, errorLine("Can't write " + name_));
}

bool OutputFile::close() {
  return file_ && std::fclose(file_.release()) == 0;
}

bool OutputFile::commit() {
  if (inPlace_) {
    return true;
  }
  if (!putInPlaceOf(temporary_, target_)) {
    return false;
  }
  temporary_.clear();
  return true;
}

void commitPair(OutputFile& image, OutputFile& header) {
  const std::string kept = image.temporary_ + "~";
  const bool keptOld = image.replacesFile_ && !image.inPlace_ && addSecondName(image.target_, kept);
  if (!image.commit()) {
    if (keptOld) {
      removeFile(kept);
    }
    image.failWrite();
  }
  if (!header.commit()) {
    if (keptOld) {
      putInPlaceOf(kept, image.target_);  // the old image back
    } else if (!image.inPlace_ && !image.replacesFile_) {
      removeFile(image.target_);
    }
    header.failWrite();
  }
  if (keptOld) {
    removeFile(kept);
  }
}

}  // namespace kuv
