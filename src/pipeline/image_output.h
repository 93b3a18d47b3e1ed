// The output image written in blocks of whole lines, straight from the input blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>

namespace kuv {

// Each output line is composed in place of its input line, and the input is read in blocks
// of `blockLines` lines from line 0 on (image_input.h): so the lines of one block lie one
// after the other, and a block is written in one call once its last line is composed.
//   input block: [ line b*N ][ line b*N+1 ] ... [ line b*N+N-1 ]   -> one write
// A block is written before its buffer is read into again: its last line is composed before
// the line after the next block is asked for.
struct ImageOutput {
  std::FILE* file = nullptr;
  std::size_t lineSize = 0;
  std::size_t blockLines = 0;
  std::size_t firstLine = 0;                 // number of the first line not yet written
  const std::uint8_t* firstBytes = nullptr;  // where that line is, once composed
  std::size_t lines = 0;                     // composed lines from firstLine on, not written
};

ImageOutput imageOutput(std::FILE* file, std::size_t lineSize, std::size_t blockLines);

// Takes the next output line, composed at `bytes` (the place of that input line).
void addLine(ImageOutput& output, const std::uint8_t* bytes);

// True when the last line taken ends its input block.
bool blockIsComplete(const ImageOutput& output);

// Writes the lines taken and not yet written, in one call. Returns the number of the line
// that the file refused, in whole or in part (the lines before it are written), or nothing.
std::optional<std::size_t> writeLines(ImageOutput& output);

}  // namespace kuv
