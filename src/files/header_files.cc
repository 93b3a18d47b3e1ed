// Reading the geometry from an image's header files and copying them beside the output.
#include "files/header_files.h"

#include <cstdio>
#include <string>
#include <utility>

#include "console_text.h"
#include "files/dos_lookup.h"
#include "files/file_names.h"
#include "files/file_search.h"
#include "files/output_file.h"
#include "files/overwrite_checks.h"
#include "files/text_reader.h"
#include "host/file_identity.h"
#include "run_end.h"

namespace kuv {
namespace {

// Headers are a line or two: so much of one is held to compare with the output's header.
constexpr std::size_t kHeaderBytesCompared = 4096;

// The bytes of a header before its end mark, up to a limit.
struct HeaderStart {
  std::string bytes;
  bool whole = false;   // the end mark or the end of the file came before the limit
  bool failed = false;  // a read failed
};

HeaderStart headerStart(std::FILE* from) {
  HeaderStart start;
  while (start.bytes.size() < kHeaderBytesCompared) {
    const int c = std::getc(from);
    if (c == EOF || c == kEndOfFileMark) {
      start.whole = true;
      start.failed = c == EOF && std::ferror(from) != 0;
      return start;
    }
    start.bytes.push_back(static_cast<char>(c));
  }
  return start;
}

// False when a read or a write failed part-way.
bool copyUpToEndMark(std::FILE* from, std::FILE* to) {
  int c = std::getc(from);
  for (; c != EOF && c != kEndOfFileMark; c = std::getc(from)) {
    if (std::putc(c, to) == EOF) {
      return false;
    }
  }
  return c != EOF || std::ferror(from) == 0;
}

// True when `path` is a plain file (no link, no device) holding exactly `bytes`.
bool holdsExactly(const std::string& path, const std::string& bytes) {
  if (fileKindOf(path) != FileKind::kPlainFile) {
    return false;
  }
  const FileHandle file = openForReading(path);
  if (!file) {
    return false;
  }
  std::string held(bytes.size() + 1, '\0');
  return std::fread(held.data(), 1, held.size(), file.get()) == bytes.size() &&
         held.compare(0, bytes.size(), bytes) == 0;
}

}  // namespace

std::string headerNameOf(const std::string& imageName, std::string_view extension,
                         const PathRules& rules) {
  return buildFileName(imageName, extension, true, rules);
}

void parseImageGeometry(TextReader& reader, bool skipFirstLine, const std::string& headerName,
                        ImageGeometry& geometry) {
  if (skipFirstLine) {
    reader.readLine(0);
  }
  reader.startGroup();
  geometry.width = reader.readInteger();
  geometry.height = reader.readInteger();
  if (reader.failed() || geometry.width <= 0 || geometry.height <= 0) {
    endRun(ExitCode::kFile, errorLine("Invalid " + headerName));
  }
}

ImageHeaders findImageHeaders(const std::string& imageName, const PathRules& rules) {
  return findImageHeaders(imageName, rules, hostFolderView());
}

ImageHeaders findImageHeaders(const std::string& imageName, const PathRules& rules,
                              const FolderView& view) {
  return {findFileInFolder("", imageName, ".fal", true, rules, view),
          findFileInFolder("", imageName, ".ipr", true, rules, view)};
}

void readHeaderGeometry(const std::string& headerName, std::string_view extension,
                        ImageGeometry& geometry, const PathRules& rules) {
  FileHandle file = openForReading(headerName);
  if (!file) {
    return;
  }
  TextReader reader(file.release(), rules, true);
  parseImageGeometry(reader, extension == ".fal", headerName, geometry);
}

ImageGeometry resolveImageGeometry(const ImageHeaders& headers, std::FILE* console,
                                   const PathRules& rules) {
  ImageGeometry geometry;
  readHeaderGeometry(headers.fal, ".fal", geometry, rules);
  readHeaderGeometry(headers.ipr, ".ipr", geometry, rules);
  if (geometry.width < 0) {
    print(console, "assume Q0 size: 640 X 400\r\n");
    geometry.width = 640;
    geometry.height = 400;
  }
  return geometry;
}

void copyHeaderFile(const InputNames& input, const std::string& outputImage,
                    std::string_view extension, const PathRules& rules) {
  const std::string& inputHeader = extension == ".fal" ? input.headers.fal : input.headers.ipr;
  const std::string outputHeader = headerNameOf(outputImage, extension, rules);
  FileHandle from = openForReading(inputHeader);
  if (!from) {
    return;
  }
  // A collection is often run again beside its old results: a header that holds the bytes
  // already stays as it is, rather than be replaced by its twin. Nothing is written then,
  // so the checks of where the copy may go are not needed either.
  const HeaderStart start = headerStart(from.get());
  if (start.whole && !start.failed && holdsExactly(outputHeader, start.bytes)) {
    return;
  }
  if (!mayWriteHeaderCopy(outputHeader, input, outputImage, rules)) {
    return;
  }
  // A copy that fails part-way keeps the header that was there, or else ends there.
  OutputFile to(outputHeader, Leftover::kPartialOutput);
  if (to.file() == nullptr ||
      std::fwrite(start.bytes.data(), 1, start.bytes.size(), to.file()) != start.bytes.size() ||
      start.failed || (!start.whole && !copyUpToEndMark(from.get(), to.file()))) {
    return;
  }
  if (to.close()) {
    to.commit();
  }
}

}  // namespace kuv
