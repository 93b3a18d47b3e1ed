// Reading the picture whole, and the reduced copies of the fit view.
#include "studio/studio_picture.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <utility>

#include "files/dos_lookup.h"
#include "files/file_names.h"
#include "files/file_search.h"
#include "files/path_rules.h"
#include "host/file_identity.h"
#include "run_end.h"
#ifdef KUV_STUDIO_PNG
#include "q0png/png_bridge.h"
#endif
#include "host/memory_streams.h"

namespace kuv::studio {
namespace {

// Console lines without their CR LF.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      end = text.size();
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

bool isPngName(const std::string& word) {
  const std::string extension = splitFileName(word, kHostRules).extension;
  return equalIgnoringCase(extension, ".png");
}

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
  picture.notes = linesOf(console.text());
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

}  // namespace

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

ReducedSize reducedSize(ImageGeometry geometry, int factor) {
  return {(geometry.width + factor - 1) / factor, (geometry.height + factor - 1) / factor};
}

std::vector<std::uint8_t> reducePixels(const std::vector<std::uint8_t>& pixels,
                                       ImageGeometry geometry, int factor) {
  const ReducedSize size = reducedSize(geometry, factor);
  const std::size_t width = static_cast<std::size_t>(geometry.width);
  std::vector<std::uint8_t> reduced(std::size_t(size.width) * std::size_t(size.height) * 3);
  std::vector<std::uint64_t> sums(std::size_t(size.width) * 3);
  for (int row = 0; row < size.height; ++row) {
    const int top = row * factor;
    const int bottom = std::min<int>(top + factor, geometry.height);
    std::fill(sums.begin(), sums.end(), std::uint64_t{0});
    for (int y = top; y < bottom; ++y) {
      const std::uint8_t* line = pixels.data() + std::size_t(y) * width * 3;
      for (std::size_t x = 0; x < width; ++x) {
        const std::size_t column = x / static_cast<std::size_t>(factor);
        for (std::size_t channel = 0; channel < 3; ++channel) {
          sums[column * 3 + channel] += line[x * 3 + channel];
        }
      }
    }
    std::uint8_t* out = reduced.data() + std::size_t(row) * std::size_t(size.width) * 3;
    for (int column = 0; column < size.width; ++column) {
      const int left = column * factor;
      const std::uint64_t count = static_cast<std::uint64_t>(
          (std::min<int>(left + factor, geometry.width) - left) * (bottom - top));
      for (std::size_t channel = 0; channel < 3; ++channel) {
        const std::size_t at = std::size_t(column) * 3 + channel;
        out[at] = static_cast<std::uint8_t>((sums[at] + count / 2) / count);
      }
    }
  }
  return reduced;
}

int fitFactor(ImageGeometry geometry, int maxWidth, int maxHeight) {
  const int across = (geometry.width + maxWidth - 1) / maxWidth;
  const int down = (geometry.height + maxHeight - 1) / maxHeight;
  return std::max({1, across, down});
}

}  // namespace kuv::studio
