// Output under a temporary name beside the file it replaces, put in place at the end.
#include "files/output_file.h"

#include <cstdio>
#include <utility>

#include "host/file_replacement.h"
#include "host/stop_signals.h"
#include "run_end.h"

namespace kuv {

OutputFile::OutputFile(std::string name, Leftover leftover)
    : name_(std::move(name)), leftover_(leftover) {
  // Such a chain (/dev/stdout) leads to no name that could be replaced.
  if (isOpenStream(name_)) {
    inPlace_ = true;
    file_ = openForWriting(name_);
    return;
  }
  target_ = writtenFile(name_);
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
  // Settled here, before the first line: how the output is written never changes later.
  replacement_ = createHeldReplacementFor(target_);
  if (replacement_.file) {
    file_ = std::move(replacement_.file);
  } else if (replacement_.folderClosed) {
    inPlace_ = true;
    file_ = openForWriting(name_);
  } else if (replacement_.keepsTooLittle && replacesFile_) {
    inPlace_ = true;
    backup_ = openInPlaceWithBackup(target_);
    file_ = std::move(backup_.file);
  }
  // Else (a full disk, say) writing in place would only empty the old file.
}

OutputFile::~OutputFile() {
  abandon();
}

void OutputFile::abandon() {
  file_.reset();
  if (backup_.hold >= 0) {
    putBackupBack(backup_);
  }
  if (replacement_.name.empty()) {
    return;
  }
  // Never over a file, not even one that took the name while this run wrote.
  if (leftover_ == Leftover::kNothing || !putInPlaceIfFree(replacement_, target_)) {
    removeReplacement(replacement_);
  }
  replacement_.name.clear();
}

void OutputFile::discard() {
  leftover_ = Leftover::kNothing;
  abandon();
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
    if (backup_.hold >= 0) {
      removeBackup(backup_);
    }
    return true;
  }
  if (!putInPlaceOf(replacement_, target_)) {
    return false;
  }
  replacement_.name.clear();
  return true;
}

void commitPair(OutputFile& image, OutputFile& header) {
  const HeldStops stops;  // a stop waits until the pair is placed, or undone
  // Written in place, the image can't fail to commit, while its old bytes are kept until then.
  if (image.backup_.hold >= 0) {
    if (!header.commit()) {
      header.failWrite();
    }
    image.commit();
    return;
  }
  // The old image under a second name, told from the new file by its name (see
  // host/file_replacement.h), until the header is in place too.
  std::string kept = image.replacement_.name;
  const std::size_t mark = kept.rfind(".kuv-new-");
  kept.replace(mark == std::string::npos ? kept.size() : mark, 9, ".kuv-old-");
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
