// Writes the sample colour chart: a hue wheel, saturated and pale patches, a
// grey ramp and a shaded rainbow, 640 x 400 pixels in the Q0 layout, with its
// ".ipr" header beside it.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 400;

struct Colour {
  double red, green, blue;  // 0..1
};

// hue in turns (0..1), saturation and value 0..1.
Colour fromHsv(double hue, double saturation, double value) {
  double sector = std::fmod(hue, 1.0) * 6.0;
  int index = static_cast<int>(sector) % 6;
  double f = sector - std::floor(sector);
  double p = value * (1 - saturation);
  double q = value * (1 - saturation * f);
  double t = value * (1 - saturation * (1 - f));
  switch (index) {
    case 0:
      return {value, t, p};
    case 1:
      return {q, value, p};
    case 2:
      return {p, value, t};
    case 3:
      return {p, q, value};
    case 4:
      return {t, p, value};
    default:
      return {value, p, q};
  }
}

Colour grey(double level) {
  return {level, level, level};
}

Colour wheel(int x, int y) {
  const double pi = std::acos(-1.0);
  double dx = x - 200.0;
  double dy = 200.0 - y;
  double radius = std::sqrt(dx * dx + dy * dy) / 190.0;
  if (radius > 1.0) {
    return grey(0.5);
  }
  double hue = std::atan2(dy, dx) / (2 * pi);
  return fromHsv(hue < 0 ? hue + 1 : hue, radius, 1.0);
}

Colour panel(int x, int y) {
  int column = x - 400;
  if (y < 240) {  // six hues, saturated on the left, pale on the right
    int band = y / 40;
    double hue = band / 6.0;
    return column < 120 ? fromHsv(hue, 1.0, 1.0) : fromHsv(hue, 0.3, 0.95);
  }
  if (y < 320) {  // sixteen steps of grey
    int step = column / 15;
    return grey(step / 15.0);
  }
  return fromHsv(column / 240.0, 0.8, (399 - y) / 79.0 * 0.8 + 0.2);
}

std::uint8_t byteOf(double level) {
  return static_cast<std::uint8_t>(std::lround(std::fmin(1.0, std::fmax(0.0, level)) * 255.0));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: make_chart out.q0\n", stderr);
    return 1;
  }
  std::string path = argv[1];
  std::vector<std::uint8_t> line(std::size_t{kWidth} * 3);
  std::FILE* image = std::fopen(path.c_str(), "wb");
  if (image == nullptr) {
    return 2;
  }
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      Colour c = x < 400 ? wheel(x, y) : panel(x, y);
      auto at = static_cast<std::size_t>(x) * 3;
      line[at] = byteOf(c.red);
      line[at + 1] = byteOf(c.green);
      line[at + 2] = byteOf(c.blue);
    }
    std::fwrite(line.data(), 1, line.size(), image);
  }
  std::fclose(image);
  std::string header = path.substr(0, path.rfind('.')) + ".ipr";
  std::FILE* ipr = std::fopen(header.c_str(), "wb");
  if (ipr == nullptr) {
    return 2;
  }
  std::fprintf(ipr, "%d %d\r\n", kWidth, kHeight);
  std::fclose(ipr);
  return 0;
}
