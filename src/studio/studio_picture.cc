// Reading the picture whole, and the reduced copies of the fit view.
#include "studio/studio_picture.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <utility>

#include "console_text.h"
#include "files/dos_lookup.h"
#include "files/file_names.h"
#include "files/file_search.h"
#include "files/path_rules.h"
#include "host/file_identity.h"
#include "host/folder_entries.h"
#include "run_end.h"
#ifdef KUV_STUDIO_PNG
#include "q0png/png_bridge.h"
#endif
#include "host/memory_streams.h"

namespace kuv::studio {
namespace {

StudioPicture readQ0Picture(const std::string& word) {
  StudioPicture picture;
  picture.word = word;
  picture.kind = "q0";
  const std::string completed = buildFileName(word, ".q0", false, kHostRules);
  picture.name = findInputFile(completed, ".q0", kHostRules);
  FileHandle file = openForReading(picture.name);
  if (!file) {
    endRun(ExitCode::kFile, errorLine("Can't open " + picture.name));
  }
  const ImageHeaders headers = findImageHeaders(picture.name, kHostRules);
  CapturedOutput console;
  picture.geometry = resolveImageGeometry(headers, console.file(), kHostRules);
  picture.notes = consoleLines(console.text());
  // The later header wins, as resolveImageGeometry reads them.
  picture.sizeFrom = !headers.ipr.empty() ? headers.ipr : headers.fal;
  const std::uint64_t pixels =
      std::uint64_t(picture.geometry.width) * std::uint64_t(picture.geometry.height);
  if (pixels > kLargestPicturePixels) {
    endRun(ExitCode::kFile,
           errorLine("Too large to open (" + std::to_string(picture.geometry.width) + " X " +
                     std::to_string(picture.geometry.height) + " pixels): " + picture.name));
  }
  const std::size_t size = static_cast<std::size_t>(pixels) * 3;
  picture.pixels.resize(size);
  if (std::fread(picture.pixels.data(), 1, size, file.get()) != size) {
    endRun(ExitCode::kFile, errorLine("Abnormal end of " + picture.name));
  }
  return picture;
}

#ifdef KUV_STUDIO_PNG
// kuv reads Q0 images only, so the command line names the Q0 image q0png -r would make.
StudioPicture readPngPicture(const std::string& word) {
  DecodedPng decoded = decodePng(word, kLargestPicturePixels);
  StudioPicture picture;
  picture.word = buildFileName(word, ".q0", true, kHostRules);
  picture.name = decoded.name;
  picture.kind = "png";
  picture.geometry = {static_cast<std::int16_t>(decoded.width),
                      static_cast<std::int16_t>(decoded.height)};
  picture.notes = {"kuv reads Q0 images: q0png -r " + decoded.name + " " + picture.word +
                   " makes the one the command line names"};
  picture.pixels = std::move(decoded.rgb);
  return picture;
}
#endif

bool hasPictureExtension(const std::string& name) {
  const std::string extension = splitFileName(name, kHostRules).extension;
  return equalIgnoringCase(extension, ".q0") || equalIgnoringCase(extension, ".png");
}

}  // namespace

std::vector<std::string> pictureNames(const std::string& folder) {
  std::vector<std::string> names;
  for (const std::string& entry : folderEntries(folder.empty() ? "." : folder)) {
    if (hasPictureExtension(entry) && isRegularFile(folder + entry)) {
      names.push_back(entry);
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool isPngName(const std::string& word) {
  const std::string extension = splitFileName(word, kHostRules).extension;
  return equalIgnoringCase(extension, ".png");
}

std::string convertFirst(const std::string& name) {
  return "kuv reads Q0 pictures: convert it first (q0png -r " + name + " ...)";
}

StudioPicture readPicture(const std::string& word) {
  // kuv would take "-twarm.q0" for an option: the command line and the run name it "./-twarm.q0".
  const std::string name = word.starts_with('-') ? "./" + word : word;
  if (isPngName(name)) {
#ifdef KUV_STUDIO_PNG
    return readPngPicture(name);
#else
    endRun(ExitCode::kFile, errorLine("Can't open " + name));
#endif
  }
  return readQ0Picture(name);
}

}  // namespace kuv::studio
