// Writes a raw RGB test image of pseudo-random pixels: the same bytes on every machine.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Every byte is as likely as any other, so no stage gets an easy image.
std::uint64_t nextState(std::uint64_t& state) {
  state ^= state << 13;
  state ^= state >> 7;
  state ^= state << 17;
  return state;
}

}  // namespace

// make_image WIDTH HEIGHT OUT: OUT gets WIDTH * HEIGHT * 3 bytes, line by line.
int main(int argc, char** argv) {
  if (argc != 4) {
    std::fputs("usage: make_image WIDTH HEIGHT OUT\n", stderr);
    return 1;
  }
  const long width = std::strtol(argv[1], nullptr, 10);
  const long height = std::strtol(argv[2], nullptr, 10);
  std::FILE* out = std::fopen(argv[3], "wb");
  if (width < 1 || height < 1 || out == nullptr) {
    std::fputs("make_image: bad size or output\n", stderr);
    return 1;
  }
  std::vector<unsigned char> line(static_cast<std::size_t>(width) * 3);
  std::uint64_t state = 0x9E3779B97F4A7C15u;
  for (long y = 0; y < height; ++y) {
    for (unsigned char& byte : line) {
      byte = static_cast<unsigned char>(nextState(state) >> 56);
    }
    if (std::fwrite(line.data(), 1, line.size(), out) != line.size()) {
      std::fputs("make_image: write failed\n", stderr);
      return 1;
    }
  }
  return std::fclose(out) == 0 ? 0 : 1;
}
