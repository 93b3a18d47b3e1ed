// The input image read in blocks of whole lines, never past its last line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>

namespace kuv {

// Bytes of one input block: a whole number of lines of about this size, at least one. Few
// read calls, yet small enough that a block stays in the processor's cache from its read
// to the writes of its lines (larger blocks measured slower).
inline constexpr std::size_t kInputBlockBytes = std::size_t{64} * 1024;

// Blocks the input is read into in turn. The line loop holds two at a time; the others hold
// lines composed and not yet written, where the output is written behind (write_behind.h).
inline constexpr std::size_t kInputSlots = 8;

// Bytes for the blocks that an image of `lines` lines of `lineSize` bytes is read into in
// turn (a block holds no more lines than the image).
std::size_t inputBlocksSize(std::size_t lineSize, std::size_t lines);

// Where the image's bytes come from: an open file, read in blocks, or bytes already in
// memory, copied into the blocks as a read would bring them (a preview of a picture held
// whole). Implicit from either, so a caller passes the file or the bytes as they are.
struct ImageSource {
  ImageSource(std::FILE* from) : file(from) {}
  ImageSource(std::span<const std::uint8_t> from) : bytes(from) {}
  std::FILE* file = nullptr;            // when null, the bytes are the image
  std::span<const std::uint8_t> bytes;  // the image's bytes not yet read
};

//   blocks: [ block 0: line, line, ... ][ block 1: line, line, ... ] ... [ block 7 ]
// The blocks are filled in turn, so a line handed out stays in place while the line after
// it is handed out: a window of two raw lines needs no copies.
struct ImageInput {
  ImageSource source{nullptr};
  std::span<std::uint8_t> blocks;
  std::size_t lineSize = 0;
  std::size_t blockLines = 0;   // lines a block holds
  std::size_t linesUnread = 0;  // lines of the image not yet asked of the file
  std::size_t slots = 2;        // blocks used in turn, up to kInputSlots; fewer touch less memory
  std::size_t blocksRead = 0;   // blocks filled so far; the next goes to blocksRead % slots
  std::size_t block = 0;        // the block lines are handed out from
  std::size_t linesHeld = 0;    // whole lines that block received
  std::size_t linesGiven = 0;   // lines handed out of it
};

// An image of `lines` lines of `lineSize` bytes (both at least 1) in `source`, to be read
// into `blocks` (room for a line in each slot at least). Nothing is read yet.
ImageInput imageInput(const ImageSource& source, std::span<std::uint8_t> blocks,
                      std::size_t lineSize, std::size_t lines);

// The next whole line, read with the rest of its block when its block is used up; null when
// the source ends (or fails) before that line is complete, or every line has been handed
// out. The source is never read beyond the last line.
std::uint8_t* nextInputLine(ImageInput& input);

// The lines of the image before the first that the next fill of a block reads over (0 when
// it reads over none); a writer behind must have written them first.
std::size_t linesReadOver(const ImageInput& input);

}  // namespace kuv
