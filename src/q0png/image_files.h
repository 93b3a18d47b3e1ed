// The files a conversion reads and writes: opening, clean-up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "host/file_identity.h"

namespace kuv {

// Opens `name` for reading. A file that can't be opened, or a directory, ends
// the run with " error: Can't open " + name, exit 2.
FileHandle openInputFile(const std::string& name);

// A file being written. It is written under a temporary name in the folder of
// the file it replaces, and put in place by commit() only, so a failed
// conversion leaves the old file untouched and nothing new behind. A symlink
// stays a symlink: the file it leads to is the one replaced (or made). A device (or a
// link to one) is written directly, as there is no file to keep.
class OutputFile {
 public:
  // Failure here ends the run with " error: Can't write " + name, exit 2 (as
  // every failed write below): a folder, a file that may not be written, a
  // loop of links, or a folder where no temporary file can be made.
  explicit OutputFile(std::string name);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  std::FILE* file() const { return file_.get(); }
  const std::string& name() const { return name_; }
  void write(const void* bytes, std::size_t count);
  [[noreturn]] void failWrite() const;
  void close();   // the last buffered bytes can fail here too
  void commit();  // after close(): the new file takes the name

 private:
  friend void commitPair(OutputFile& image, OutputFile& header);
  bool putInPlace();

  std::string name_;
  std::string target_;     // the file the name stands for (where its links lead)
  std::string temporary_;  // while it exists
  FileHandle file_;
  bool inPlace_ = false;       // a device or a pipe, written directly
  bool replacesFile_ = false;  // a file of that name exists
};

// Commits both files, so that a failure leaves the old pair or nothing new: an
// old image is kept under a second name until the header is in place too.
void commitPair(OutputFile& image, OutputFile& header);

}  // namespace kuv
