// Slices of the look's cube turned into PNG rows or .cube lines as they come.
#include "lut/table_files.h"

#include <array>
#include <cstddef>
#include <cstdint>

#include "lut/look_table.h"
#include "q0png/png_stages.h"

namespace kuv {
namespace {

// "0.000000" .. "1.000000": the 8-bit value over 255, rounded to six decimals. Made from
// integers so that no locale can change the decimal point.
std::array<std::string, 256> cubeValues() {
  std::array<std::string, 256> values;
  for (std::uint32_t level = 0; level < 256; ++level) {
    const std::uint32_t millionths = (level * 2000000U + 255U) / 510U;
    std::string fraction = std::to_string(millionths % 1000000U);
    values[level] = std::to_string(millionths / 1000000U) + "." +
                    std::string(6 - fraction.size(), '0') + fraction;
  }
  return values;
}

std::string cleanTitle(const std::string& title) {
  std::string clean = title;
  for (char& byte : clean) {
    const auto code = static_cast<unsigned char>(byte);
    if (code < 0x20 || code == 0x7F || byte == '"') {
      byte = '?';
    }
  }
  return clean;
}

}  // namespace

std::string cubeEntries(std::span<const std::uint8_t> rgb) {
  static const std::array<std::string, 256> kValues = cubeValues();
  std::string lines;
  lines.reserve(rgb.size() / 3 * 27);
  for (std::size_t at = 0; at + 3 <= rgb.size(); at += 3) {
    lines += kValues[rgb[at]];
    lines += ' ';
    lines += kValues[rgb[at + 1]];
    lines += ' ';
    lines += kValues[rgb[at + 2]];
    lines += '\n';
  }
  return lines;
}

void writeCubeTable(const LinePlan& plan, int size, const std::string& title, OutputFile& output) {
  const std::string header =
      "TITLE \"" + cleanTitle(title) + "\"\nLUT_3D_SIZE " + std::to_string(size) + "\n";
  output.write(header.data(), header.size());
  tabulateLook(plan, size, [&](std::span<const std::uint8_t> rgb) {
    const std::string lines = cubeEntries(rgb);
    output.write(lines.data(), lines.size());
  });
}

void writeHaldPicture(const LinePlan& plan, int level, OutputFile& output) {
  const std::uint32_t side = static_cast<std::uint32_t>(level * level * level);
  const PngHandle png(PngHandle::Mode::kWrite, output.file());
  if (!writePngHeader(png.png(), png.info(), side, side)) {
    output.failWrite();
  }
  // A blue slice holds level^4 colours: exactly `level` rows of the picture.
  const std::size_t rowBytes = std::size_t{side} * 3;
  tabulateLook(plan, level * level, [&](std::span<const std::uint8_t> rgb) {
    for (std::size_t at = 0; at + rowBytes <= rgb.size(); at += rowBytes) {
      if (!writePngRow(png.png(), rgb.data() + at)) {
        output.failWrite();
      }
    }
  });
  if (!writePngEnd(png.png(), png.info())) {
    output.failWrite();
  }
}

}  // namespace kuv
