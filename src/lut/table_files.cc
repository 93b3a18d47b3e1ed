// Slices of the look's cube turned into PNG rows or .cube lines as they come.
#include "lut/table_files.h"

#include <array>
#include <cstddef>
#include <cstdint>

#include "lut/cube_entries.h"
#include "lut/look_table.h"
#include "q0png/png_stages.h"

namespace kuv {
namespace {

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

void writeCubeTable(const LinePlan& plan, int size, const std::string& title, OutputFile& output) {
  const std::string header =
      "TITLE \"" + cleanTitle(title) + "\"\nLUT_3D_SIZE " + std::to_string(size) + "\n";
  output.write(header.data(), header.size());
  CubeEntries entries(size);
  tabulateLook(plan, axisLevels(size), [&](std::span<const std::uint8_t> rgb) {
    const std::string lines = entries.take(rgb);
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
  tabulateLook(plan, cubeLevels(level * level), [&](std::span<const std::uint8_t> rgb) {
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
