// Reading the geometry from an image's header files and copying them beside the output.
#include "files/header_files.h"

#include <array>
#include <cstdio>
#include <utility>

#include "console_text.h"
#include "files/dos_lookup.h"
#include "files/file_names.h"
#include "files/file_search.h"
#include "files/output_file.h"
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
                         Dialect dialect) {
  return buildFileName(imageName, extension, true, dialect);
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

ImageHeaders findImageHeaders(const std::string& imageName, Dialect dialect) {
  return {findFileInFolder("", imageName, ".fal", true, dialect),
          findFileInFolder("", imageName, ".ipr", true, dialect)};
}

void readHeaderGeometry(const std::string& headerName, std::string_view extension,
                        ImageGeometry& geometry, Dialect dialect) {
  FileHandle file = openForReading(headerName);
  if (!file) {
    return;
  }
  TextReader reader(file.release(), dialect, true);
  parseImageGeometry(reader, extension == ".fal", headerName, geometry);
}

ImageGeometry resolveImageGeometry(const ImageHeaders& headers, std::FILE* console,
                                   Dialect dialect) {
  ImageGeometry geometry;
  readHeaderGeometry(headers.fal, ".fal", geometry, dialect);
  readHeaderGeometry(headers.ipr, ".ipr", geometry, dialect);
  if (geometry.width < 0) {
    print(console, "assume Q0 size: 640 X 400\r\n");
    geometry.width = 640;
    geometry.height = 400;
  }
  return geometry;
}

std::string clashingHeader(const std::string& output, const std::string& completedImage,
                           const std::string& foundImage, const ImageHeaders& headers,
                           Dialect dialect) {
  const std::string target = danglingLinkTarget(output);
  for (const auto& [extension, found] :
       {std::pair{".fal", &headers.fal}, std::pair{".ipr", &headers.ipr}}) {
    const std::string built = headerNameOf(foundImage, extension, dialect);
    std::string shown = found->empty() ? built : *found;
    if (equalIgnoringCase(output, headerNameOf(completedImage, extension, dialect)) ||
        equalIgnoringCase(output, built) || (!found->empty() && isSameFile(output, *found)) ||
        (!target.empty() &&
         (isSameFolderEntry(target, shown) || isSameFolderEntry(target, built)))) {
      return shown;
    }
  }
  return {};
}

void copyHeaderFile(const std::string& inputImage, const ImageHeaders& headers,
                    const std::string& outputImage, std::string_view extension, Dialect dialect) {
  const std::string& inputHeader = extension == ".fal" ? headers.fal : headers.ipr;
  const std::string outputHeader = headerNameOf(outputImage, extension, dialect);
  FileHandle from = openForReading(inputHeader);
  if (!from) {
    return;
  }
  // Writing over any of these would destroy the input or the image just made.
  const std::array<const std::string*, 4> keptFiles = {&inputImage, &headers.fal, &headers.ipr,
                                                       &outputImage};
  // A link to nothing would create a file elsewhere, perhaps a header the input lacks yet.
  bool mayWrite = danglingLinkTarget(outputHeader).empty();
  for (const std::string* kept : keptFiles) {
    mayWrite = mayWrite && (kept->empty() || !isSameFile(outputHeader, *kept));
  }
  if (!mayWrite) {
    return;
  }
  // A copy that fails part-way keeps the header that was there, or else ends there.
  OutputFile to(outputHeader, Leftover::kPartialOutput);
  if (to.file() != nullptr && copyUpToEndMark(from.get(), to.file()) && to.close()) {
    to.commit();
  }
}

}  // namespace kuv
