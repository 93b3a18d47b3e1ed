// The files a conversion reads and writes: opening, overwrite checks, clean-up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "files/file_identity.h"

namespace kuv {

// The input `completedName` (completed with its default `extension`) as found:
// exactly, else in any letter case or by its DOS name; the completed name when
// there is none, so that opening it fails under that name.
std::string findInputFile(const std::string& completedName, std::string_view extension);

// Opens `name` for reading. A file that can't be opened, or a directory, ends
// the run with " error: Can't open " + name, exit 2.
FileHandle openInputFile(const std::string& name);

// Ends the run with " error: Can't overwrite " + name, exit 2.
[[noreturn]] void endCantOverwrite(const std::string& name);

// Ends the run with " error: Can't overwrite " + kept, exit 2, when writing
// `output` would destroy `kept`: the same name, or the same existing file
// (symlinks, hard links, "./a" and "a").
void refuseOverwrite(const std::string& output, const std::string& kept);

// The same for an input given as `completed` and found as `kept`: also when
// `output` is the completed name.
void refuseOverwrite(const std::string& output, const std::string& completed,
                     const std::string& kept);

// A file being written. Unless kept, it is removed again when it goes, so a
// failed conversion leaves nothing behind that looks like a result; only a
// regular file is removed, never a device or the target of a symlink.
class OutputFile {
 public:
  // Creates or truncates `name`; failure ends the run with
  // " error: Can't write " + name, exit 2 (as every failed write below).
  explicit OutputFile(std::string name);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  std::FILE* file() const { return file_; }
  const std::string& name() const { return name_; }
  void write(const void* bytes, std::size_t count);
  [[noreturn]] void failWrite() const;
  void close();  // the last buffered bytes can fail here too
  void keep() { kept_ = true; }

 private:
  std::string name_;
  std::FILE* file_ = nullptr;
  bool removable_ = false;
  bool kept_ = false;
};

}  // namespace kuv
