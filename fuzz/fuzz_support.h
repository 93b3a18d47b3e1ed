// What the fuzz targets share: input splitting, memory streams, a scratch folder, and a
// plain second reading of the text rules that the readers are checked against.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/path_rules.h"
#include "image_geometry.h"
#include "run_end.h"

namespace kuv::fuzz {

// Stops the fuzzer with `what` on stderr: every broken promise is a crash to libFuzzer.
[[noreturn]] void finding(const std::string& what);

// The input as text.
std::string_view bytesOf(const std::uint8_t* data, std::size_t size);

// Up to `count` parts: the first count - 1 end at a NUL byte each (a missing NUL leaves
// the later parts absent); the last one takes all the rest, NULs included.
std::vector<std::string_view> splitParts(std::string_view bytes, std::size_t count);

// Words as a command line gives them: the runs of bytes above 32.
std::vector<std::string> wordsOf(std::string_view text);

// Every "/" and "\" made "_", so that nothing a fuzzed name says leaves the scratch folder
// (the DOS name of a file reads "\" as "/").
std::string withinFolder(std::string_view text);

// A stream reading a copy of `bytes` (memoryStream of host/test_host.h). Owned by the caller.
std::FILE* memoryStream(std::string_view bytes);

// Empties PATH and removes KUVPATH, so support files are looked for in the scratch folder only.
void searchOnlyTheScratchFolder();

// A fresh folder (under TMPDIR, /dev/shm or /tmp) made the current directory; the old one is back,
// and the folder gone with all it holds, when this ends.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

 private:
  std::string path_;
  std::filesystem::path previous_;  // the old current directory
};

void writeFile(const std::string& path, std::string_view bytes);
std::optional<std::string> readFile(const std::string& path);  // empty when it can't be read

// The text as the readers see it: everything before the first Ctrl-Z.
std::string_view textOf(std::string_view bytes);

// The reading rules once more, written plainly over a string: the reference the readers
// must agree with. Lines and tokens as files/text_reader.h states them, reads in groups.
class ReferenceText {
 public:
  ReferenceText(std::string_view bytes, const PathRules& rules);

  bool atEnd() const { return position_ >= text_.size(); }
  std::optional<std::string> line(std::size_t fieldLength);  // empty at the end
  std::int16_t integer();
  double real();
  bool failed() const { return failed_; }
  void startGroup() { failed_ = false; }

 private:
  std::string token();

  std::string_view text_;
  bool lineFeedEndsLine_;
  std::size_t position_ = 0;
  bool failed_ = false;
};

// The number syntax written out again.
std::optional<std::int64_t> referenceInteger(std::string_view text);
std::optional<double> referenceReal(std::string_view text);

// Width and height of a header's text by the rules of files/header_files.h, or empty for an
// invalid header.
std::optional<ImageGeometry> referenceGeometry(std::string_view bytes, bool skipFirstLine,
                                               const PathRules& rules);

// The exact end a reader reports for an invalid file.
void expectInvalid(const RunEnd& end, const std::string& name);

}  // namespace kuv::fuzz
