// Block writes of the output image.
#include "pipeline/image_output.h"

#include <algorithm>

namespace kuv {

ImageOutput imageOutput(std::FILE* file, std::size_t lineSize, std::size_t blockLines) {
  ImageOutput output;
  output.file = file;
  output.lineSize = lineSize;
  output.blockLines = blockLines;
  return output;
}

void addLine(ImageOutput& output, const std::uint8_t* bytes) {
  if (output.lines == 0) {
    output.firstBytes = bytes;
  }
  ++output.lines;
}

bool blockIsComplete(const ImageOutput& output) {
  return output.lines > 0 && (output.firstLine + output.lines) % output.blockLines == 0;
}

std::optional<std::size_t> writeLines(ImageOutput& output) {
  if (output.lines == 0) {
    return std::nullopt;
  }
  const std::size_t size = output.lines * output.lineSize;
  const std::size_t written = std::fwrite(output.firstBytes, 1, size, output.file);
  if (written != size || std::fflush(output.file) != 0) {
    // A stream that took every byte and failed to pass them on: the last line is the one.
    return output.firstLine + std::min(written / output.lineSize, output.lines - 1);
  }
  output.firstLine += output.lines;
  output.lines = 0;
  return std::nullopt;
}

}  // namespace kuv
