// Reading the geometry from an image's header files and copying them beside the output.
#include "files/header_files.h"

#include <sys/stat.h>

#include <array>
#include <cstdio>
#include <optional>

#include "files/file_names.h"
#include "run_end.h"

namespace kuv {
namespace {

struct FileIdentity {
  dev_t device;
  ino_t inode;
};

// Where `path` leads once symlinks are followed; empty when nothing is there.
std::optional<FileIdentity> identityOf(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) {
    return std::nullopt;
  }
  return FileIdentity{info.st_dev, info.st_ino};
}

bool isSameFile(const std::string& left, const std::string& right) {
  if (left == right) {
    return true;
  }
  std::optional<FileIdentity> a = identityOf(left);
  std::optional<FileIdentity> b = identityOf(right);
  return a && b && a->device == b->device && a->inode == b->inode;
}

// A symlink to nothing: writing through it would create a file elsewhere,
// perhaps a header the input does not have yet.
bool isDanglingLink(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode) && stat(path.c_str(), &info) != 0;
}

// fopen succeeds on a directory here; a header that is one counts as missing.
std::FILE* openRegularForReading(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    return nullptr;
  }
  struct stat info {};
  if (fstat(fileno(file), &info) != 0 || S_ISDIR(info.st_mode)) {
    std::fclose(file);
    return nullptr;
  }
  return file;
}

void copyUpToEndMark(std::FILE* from, std::FILE* to) {
  for (int c = std::getc(from); c != EOF && c != kEndOfFileMark; c = std::getc(from)) {
    if (std::putc(c, to) == EOF) {
      return;
    }
  }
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

void readImageGeometry(const std::string& imageName, std::string_view extension,
                       ImageGeometry& geometry, Dialect dialect) {
  const std::string headerName = headerNameOf(imageName, extension, dialect);
  std::FILE* file = openRegularForReading(headerName);
  if (file == nullptr) {
    return;
  }
  TextReader reader(file, dialect, true);
  parseImageGeometry(reader, extension == ".fal", headerName, geometry);
}

void copyHeaderFile(const std::string& inputImage, const std::string& outputImage,
                    std::string_view extension, Dialect dialect) {
  const std::string inputHeader = headerNameOf(inputImage, extension, dialect);
  const std::string outputHeader = headerNameOf(outputImage, extension, dialect);
  std::FILE* from = openRegularForReading(inputHeader);
  if (from == nullptr) {
    return;
  }
  // Writing over any of these would destroy the input or the image just made.
  const std::array<std::string, 5> keptFiles = {
      inputHeader, inputImage, headerNameOf(inputImage, ".fal", dialect),
      headerNameOf(inputImage, ".ipr", dialect), outputImage};
  bool mayWrite = !isDanglingLink(outputHeader);
  for (const std::string& kept : keptFiles) {
    mayWrite = mayWrite && !isSameFile(outputHeader, kept);
  }
  std::FILE* to = mayWrite ? std::fopen(outputHeader.c_str(), "wb") : nullptr;
  if (to != nullptr) {
    copyUpToEndMark(from, to);
    std::fclose(to);
  }
  std::fclose(from);
}

}  // namespace kuv
