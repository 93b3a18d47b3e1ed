// The two conversions: file checks and row loops around the libpng stages.
#include "q0png/png_bridge.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "console_text.h"
#include "files/dos_lookup.h"
#include "files/header_files.h"
#include "files/output_file.h"
#include "files/overwrite_checks.h"
#include "files/path_rules.h"
#include "image_geometry.h"
#include "q0png/image_files.h"
#include "q0png/png_stages.h"
#include "run_end.h"

namespace kuv {
namespace {

constexpr std::uint32_t kLargestQ0Side = 32767;  // what a header's 16-bit numbers can say

// The rows of an image in turn, each width x 3 bytes; the pointer stays good until the next.
using RowSource = std::function<const std::uint8_t*(int y)>;

void writeRgbRows(const ImageGeometry& geometry, const RowSource& rowAt, const PngHandle& png,
                  OutputFile& output) {
  if (!writePngHeader(png.png(), png.info(), static_cast<std::uint32_t>(geometry.width),
                      static_cast<std::uint32_t>(geometry.height))) {
    output.failWrite();
  }
  for (int y = 0; y < geometry.height; ++y) {
    if (!writePngRow(png.png(), rowAt(y))) {
      output.failWrite();
    }
  }
  if (!writePngEnd(png.png(), png.info())) {
    output.failWrite();
  }
}

// Every output here is begun with Leftover::kNothing: a conversion that fails leaves
// nothing new, since a cut PNG or a Q0 image without its header would only mislead.
void openOutput(OutputFile& output) {
  if (output.file() == nullptr) {
    output.failWrite();
  }
}

void closeOutput(OutputFile& output) {
  if (!output.close()) {
    output.failWrite();
  }
}

[[noreturn]] void refusePng(const std::string& pngName) {
  endRun(ExitCode::kFile, errorLine("Invalid " + pngName));
}

// Takes each row of RGB bytes in turn.
using RowSink = std::function<void(std::span<const std::uint8_t> rgb)>;

// One decoded row (3 or 4 bytes a pixel) as Q0 bytes.
void putQ0Row(std::span<std::uint8_t> row, std::size_t channels, const RowSink& put) {
  if (channels == 4) {
    layOverWhite(row);
  }
  put(row.first(row.size() / channels * 3));
}

// Non-interlaced rows arrive in order: one row buffer is enough.
void streamRows(const PngHandle& png, const std::string& pngName, std::uint32_t width,
                std::uint32_t height, std::size_t channels, const RowSink& put) {
  std::vector<std::uint8_t> row(std::size_t{width} * channels);
  for (std::uint32_t y = 0; y < height; ++y) {
    if (!readPngRow(png.png(), row.data())) {
      refusePng(pngName);
    }
    putQ0Row(row, channels, put);
  }
}

// Every pass of an interlaced PNG touches every row: the image is held whole.
// Left uninitialised, so that pages are only used as the data arrives and a
// short file that claims a huge size fails before it costs that much memory;
// the seven passes together write every byte before any is written out.
void collectRows(const PngHandle& png, const std::string& pngName, const PngLayout& layout,
                 std::uint32_t width, std::uint32_t height, const RowSink& put) {
  const std::size_t stride = std::size_t{width} * layout.channels;
  const std::unique_ptr<std::uint8_t[]> image =
      std::make_unique_for_overwrite<std::uint8_t[]>(stride * height);
  for (int pass = 0; pass < layout.passes; ++pass) {
    for (std::uint32_t y = 0; y < height; ++y) {
      if (!readPngRow(png.png(), image.get() + stride * y)) {
        refusePng(pngName);
      }
    }
  }
  for (std::uint32_t y = 0; y < height; ++y) {
    putQ0Row(std::span(image.get() + stride * y, stride), layout.channels, put);
  }
}

// The chunks before the image data read, and the conversions to 8-bit RGB asked for.
struct PngStart {
  PngSize size;
  PngLayout layout;
};

PngStart startPngRows(const PngHandle& png, const std::string& pngName) {
  PngStart start;
  if (!readPngHeader(png.png(), png.info(), &start.size)) {
    refusePng(pngName);
  }
  if (start.size.width > kLargestQ0Side || start.size.height > kLargestQ0Side) {
    endRun(ExitCode::kFile, errorLine("Larger than 32767 X 32767: " + pngName));
  }
  if (!readPngConversions(png.png(), png.info(), &start.layout)) {
    refusePng(pngName);
  }
  return start;
}

// Every row, then the chunks after the image data.
void readPngRows(const PngHandle& png, const std::string& pngName, const PngStart& start,
                 const RowSink& put) {
  const PngSize size = start.size;
  if (start.layout.passes == 1) {
    streamRows(png, pngName, size.width, size.height, start.layout.channels, put);
  } else {
    collectRows(png, pngName, start.layout, size.width, size.height, put);
  }
  if (!readPngEnd(png.png())) {
    refusePng(pngName);
  }
}

void writeIprHeader(OutputFile& ipr, PngSize size) {
  const std::string text = std::to_string(size.width) + " " + std::to_string(size.height) + "\r\n";
  ipr.write(text.data(), text.size());
  closeOutput(ipr);
}

}  // namespace

void layOverWhite(std::span<std::uint8_t> pixels) {
  std::size_t to = 0;
  for (std::size_t from = 0; from + 4 <= pixels.size(); from += 4) {
    const std::uint32_t alpha = pixels[from + 3];
    for (std::size_t channel = 0; channel < 3; ++channel) {
      const std::uint32_t lit = (std::uint32_t{pixels[from + channel]} * alpha + 127) / 255;
      pixels[to++] = static_cast<std::uint8_t>(lit + 255 - alpha);
    }
  }
}

void convertQ0ToPng(const std::string& completedName, const std::string& pngName,
                    std::FILE* console) {
  const std::string q0Name = findInputFile(completedName, ".q0", kHostRules);
  FileHandle q0 = openInputFile(q0Name);
  const ImageHeaders headers = findImageHeaders(q0Name, kHostRules);
  refuseOverwritingInput(pngName, {completedName, q0Name, headers}, kHostRules);
  const ImageGeometry geometry = resolveImageGeometry(headers, console, kHostRules);
  print(console, writingLine(q0Name, pngName));
  std::vector<std::uint8_t> row(static_cast<std::size_t>(geometry.width) * 3);
  writePng(pngName, geometry, [&](int) {
    if (std::fread(row.data(), 1, row.size(), q0.get()) != row.size()) {
      endRun(ExitCode::kFile, errorLine("Abnormal end of " + q0Name));
    }
    return row.data();
  });
}

void writePng(const std::string& pngName, ImageGeometry geometry,
              const std::function<const std::uint8_t*(int y)>& rowAt) {
  OutputFile output(pngName, Leftover::kNothing);
  openOutput(output);
  {
    PngHandle png(PngHandle::Mode::kWrite, output.file());
    writeRgbRows(geometry, rowAt, png, output);
  }
  closeOutput(output);
  if (!output.commit()) {
    output.failWrite();
  }
}

void convertPngToQ0(const std::string& completedName, const std::string& q0Name,
                    std::FILE* console) {
  const std::string pngName = findInputFile(completedName, ".png", kHostRules);
  FileHandle input = openInputFile(pngName);
  const std::string iprName = headerNameOf(q0Name, ".ipr", kHostRules);
  const InputNames pngInput{completedName, pngName, {}};
  refuseOverwritingImage(q0Name, pngInput, kHostRules);
  refuseOverwritingImage(iprName, pngInput, kHostRules);
  refuseOverwritingOutput(iprName, q0Name);  // "out.ipr" as the image would be its own header
  PngHandle png(PngHandle::Mode::kRead, input.get());
  const PngStart start = startPngRows(png, pngName);
  print(console, writingLine(pngName, q0Name));
  OutputFile q0(q0Name, Leftover::kNothing);
  openOutput(q0);
  readPngRows(png, pngName, start,
              [&](std::span<const std::uint8_t> rgb) { q0.write(rgb.data(), rgb.size()); });
  closeOutput(q0);
  OutputFile ipr(iprName, Leftover::kNothing);
  openOutput(ipr);
  writeIprHeader(ipr, start.size);
  commitPair(q0, ipr);
}

DecodedPng decodePng(const std::string& completedName, std::uint64_t largestPixels) {
  DecodedPng decoded;
  decoded.name = findInputFile(completedName, ".png", kHostRules);
  FileHandle input = openInputFile(decoded.name);
  PngHandle png(PngHandle::Mode::kRead, input.get());
  const PngStart start = startPngRows(png, decoded.name);
  decoded.width = start.size.width;
  decoded.height = start.size.height;
  // A few hundred KiB of PNG can stand for gigabytes of pixels.
  const std::uint64_t pixels = std::uint64_t{decoded.width} * decoded.height;
  if (pixels > largestPixels) {
    endRun(ExitCode::kFile,
           errorLine("Too large to open (" + std::to_string(decoded.width) + " X " +
                     std::to_string(decoded.height) + " pixels): " + decoded.name));
  }
  decoded.rgb.reserve(pixels * 3);
  readPngRows(png, decoded.name, start, [&](std::span<const std::uint8_t> rgb) {
    decoded.rgb.insert(decoded.rgb.end(), rgb.begin(), rgb.end());
  });
  return decoded;
}

}  // namespace kuv
