// Block reads of the input image.
#include "pipeline/image_input.h"

#include <algorithm>

namespace kuv {
namespace {

std::uint8_t* lineAt(const ImageInput& input, std::size_t block, std::size_t line) {
  return input.blocks.data() + (block * input.blockLines + line) * input.lineSize;
}

// Up to `size` bytes of the source into `to`; fewer only where it has ended or failed.
std::size_t readSource(ImageSource& source, std::uint8_t* to, std::size_t size) {
  if (source.file != nullptr) {
    return std::fread(to, 1, size, source.file);
  }
  const std::size_t got = std::min(size, source.bytes.size());
  std::copy_n(source.bytes.begin(), got, to);
  source.bytes = source.bytes.subspan(got);
  return got;
}

// Reads the next block into the next slot. A short read means the source
// has ended or failed, and that is final: a line it leaves incomplete is never handed out,
// and the file is not asked again (a read that failed once may go on with later bytes,
// which would shift every line after it).
bool fillOtherBlock(ImageInput& input) {
  const std::size_t lines = std::min(input.blockLines, input.linesUnread);
  if (lines == 0) {
    return false;
  }
  const std::size_t other = input.blocksRead % input.slots;
  ++input.blocksRead;
  const std::size_t got = readSource(input.source, lineAt(input, other, 0), lines * input.lineSize);
  const std::size_t whole = got / input.lineSize;
  input.linesUnread = whole == lines ? input.linesUnread - lines : 0;
  if (whole == 0) {
    return false;
  }
  input.block = other;
  input.linesHeld = whole;
  input.linesGiven = 0;
  return true;
}

}  // namespace

std::size_t inputBlocksSize(std::size_t lineSize, std::size_t lines) {
  const std::size_t blockLines = std::max<std::size_t>(kInputBlockBytes / lineSize, 1);
  return kInputSlots * std::clamp<std::size_t>(lines, 1, blockLines) * lineSize;
}

ImageInput imageInput(const ImageSource& source, std::span<std::uint8_t> blocks,
                      std::size_t lineSize, std::size_t lines) {
  ImageInput input;
  input.source = source;
  input.blocks = blocks;
  input.lineSize = lineSize;
  input.blockLines = blocks.size() / kInputSlots / lineSize;
  input.linesUnread = lines;
  return input;
}

std::uint8_t* nextInputLine(ImageInput& input) {
  if (input.linesGiven == input.linesHeld && !fillOtherBlock(input)) {
    return nullptr;
  }
  return lineAt(input, input.block, input.linesGiven++);
}

std::size_t linesReadOver(const ImageInput& input) {
  if (input.linesGiven < input.linesHeld || input.blocksRead < input.slots) {
    return 0;
  }
  return (input.blocksRead - input.slots + 1) * input.blockLines;
}

}  // namespace kuv
