// The two files a look is written as: a Hald picture (PNG) and a .cube text table.
#pragma once

#include <string>

#include "files/output_file.h"
#include "pipeline/line_pipeline.h"

namespace kuv {

inline constexpr int kSmallestHaldLevel = 2;
inline constexpr int kLargestHaldLevel = 16;  // level x level = 256: every 8-bit colour
inline constexpr int kDefaultHaldLevel = 16;
inline constexpr int kDefaultCubeSize = 33;

// Writes the look of `plan` as a Hald picture of `level` (2..16) into `output`: an 8-bit RGB
// PNG of level^3 x level^3 pixels holding the cube of level^2 levels a channel, one colour a
// pixel in the order of the cube (red fastest, then green, then blue), so that
//
//   pixel n (row n / level^3, column n % level^3) holds the look of
//   red = n % level^2, green = (n / level^2) % level^2, blue = n / level^4   (levels: cubeLevel)
//
// Ends the run with " error: Can't write " + the output's name (exit 2) when a write fails.
void writeHaldPicture(const LinePlan& plan, int level, OutputFile& output);

// The .cube text of the look of `plan`: the lines "TITLE \"" + title + "\"" (a quote or a
// control byte in the title becomes "?"), "LUT_3D_SIZE " + size, then the size^3 entries of
// CubeEntries, red fastest; every line ends with LF. Ends the run as writeHaldPicture does.
void writeCubeTable(const LinePlan& plan, int size, const std::string& title, OutputFile& output);

}  // namespace kuv
