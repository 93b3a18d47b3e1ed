// Output files that take their name only when complete, so that a failed run keeps
// the file that had the name.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

#include "host/file_identity.h"
#include "host/file_replacement.h"

namespace kuv {

// What a failed run leaves under an output's name where no file had it.
enum class Leftover {
  kPartialOutput,  // the bytes written so far, as a run that writes in place leaves them
  kNothing,
};

// A file being written. It is written under a temporary name in the folder of the
// file it replaces and takes the name on commit(), so the name holds the old file or
// the new one, whole; the new file keeps the old one's mode, owner, group, access-control
// list and extended attributes (host/file_replacement.h). Not committed, it is abandoned
// when it goes: a file that had the name is kept unchanged, and where none had, the name
// gets what `leftover` says; no temporary file stays, nor after a stop by SIGINT, SIGTERM
// or SIGHUP (host/stop_signals.h). A symlink stays a symlink: the file it leads to is the
// one replaced (or made). Written in place: a device, a FIFO, a link chain ending at an
// open pipe, socket or terminal (nothing in them to keep), an output in a folder where no
// new file can be made, and, after a copy of it was kept beside it, a file whose
// replacement could not keep all of the above or take its name; abandoned, the copy goes
// back into it.
class OutputFile {
 public:
  // file() is null when nothing can be written under `name`: a folder, a file that may
  // not be written, a loop of links, a missing folder, a name the host refuses (too long),
  // an old file that can't be kept while it is written in place.
  OutputFile(std::string name, Leftover leftover);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  std::FILE* file() const { return file_.get(); }
  const std::string& name() const { return name_; }
  // Ends the run with " error: Can't write " + name, exit 2, when not all can be written.
  void write(const void* bytes, std::size_t count);
  // Ends the run with " error: Can't write " + name, exit 2.
  [[noreturn]] void failWrite() const;
  // Closes the stream; false when its last buffered bytes can't be written.
  bool close();
  // After close(): the new file takes the name; false when it can't.
  bool commit();
  // Abandons it now, leaving nothing under the name where no file had it, whatever `leftover`
  // says: what a run stopped before its end leaves.
  void discard();

 private:
  friend void commitPair(OutputFile& image, OutputFile& header);
  void abandon();

  std::string name_;
  std::string target_;           // the file the name stands for (where its links lead)
  ReplacementFile replacement_;  // its name set while the new file exists
  InPlaceFile backup_;           // written in place: the copy of the old file, while kept
  FileHandle file_;
  Leftover leftover_;
  bool inPlace_ = false;       // a device, a FIFO, a folder closed to new files, a backup
  bool replacesFile_ = false;  // a file had the name when the output was begun
};

// Commits both files, so that a failure leaves the old pair or nothing new: an old
// image is kept under a second name until the header is in place too. A failure
// ends the run with " error: Can't write " + the name that failed, exit 2.
void commitPair(OutputFile& image, OutputFile& header);

}  // namespace kuv
