// Reading the geometry from an image's header files and copying them beside the output.
#include "files/header_files.h"

#include <cstdio>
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
  return {findFileInFolder("", imageName, ".fal", true, rules),
          findFileInFolder("", imageName, ".ipr", true, rules)};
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
  if (!mayWriteHeaderCopy(outputHeader, input, outputImage, rules)) {
    return;
  }
  // A copy that fails part-way keeps the header that was there, or else ends there.
  OutputFile to(outputHeader, Leftover::kPartialOutput);
  if (to.file() != nullptr && copyUpToEndMark(from.get(), to.file()) && to.close()) {
    to.commit();
  }
}

}  // namespace kuv
