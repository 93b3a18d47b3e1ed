// Times the studio's previews: a 640 x 400 picture after each change of a setting, and a
// 4096 x 4096 picture in the fit view and in bands of the full view. A benchmark, not a test:
// it prints its figures and never fails on one. Run it by bench/studio.sh, which also gives
// the peak memory.
//
// studio_bench SAMPLES [RUNS]: SAMPLES is the folder of the sample support files (KUV.PRC,
// tables, matrices, operators), copied with the pictures into a fresh folder under /dev/shm.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "studio/studio_engine.h"

namespace {

using Clock = std::chrono::steady_clock;

std::uint64_t nextState(std::uint64_t& state) {
  state ^= state << 13;
  state ^= state >> 7;
  state ^= state << 17;
  return state;
}

// Pseudo-random pixels, the same on every machine, with the .ipr beside them.
void writePicture(const std::string& name, int width, int height) {
  std::vector<char> bytes(std::size_t(width) * std::size_t(height) * 3);
  std::uint64_t state = 0x9E3779B97F4A7C15U;
  for (char& byte : bytes) {
    byte = static_cast<char>(nextState(state) >> 56);
  }
  std::ofstream(name + ".q0", std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
  std::ofstream(name + ".ipr", std::ios::binary)
      << std::to_string(width) << " " << std::to_string(height) << "\r\n";
}

double milliseconds(Clock::duration duration) {
  return std::chrono::duration<double, std::milli>(duration).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The median time of `runs` renders, each after a change of the slope (so no two requests are
// the same, as while a slider moves).
double medianRender(const kuv::studio::Studio& studio, nlohmann::json settings,
                    const nlohmann::json& view, int runs) {
  std::vector<double> times;
  for (int run = 0; run < runs; ++run) {
    settings["a"]["rgb"] = std::to_string(1.0 + 0.01 * run);
    const Clock::time_point start = Clock::now();
    const kuv::studio::Rendered rendered =
        kuv::studio::renderPreview(studio, {{"settings", settings}, {"view", view}});
    times.push_back(milliseconds(Clock::now() - start));
    if (!rendered.meta["refused"].is_null()) {
      std::fprintf(stderr, "refused: %s\n", rendered.meta["refused"].dump().c_str());
      std::exit(1);
    }
  }
  return median(times);
}

void benchSmallPicture(int runs) {
  writePicture("small", 640, 400);
  const auto studio = kuv::studio::openStudio({"small"});
  const nlohmann::json view = {{"scale", "fit"}, {"before", true}};
  const std::pair<const char*, nlohmann::json> cases[] = {
      {"slope", nlohmann::json::object()},
      {"gamma v, quantise s", {{"g", {{"v", "1.4"}}}, {"q", {{"s", "8"}}}}},
      {"procedure SEPIA", {{"procedure", "SEPIA"}}},
      {"tables -twarm -upastel", {{"t", "warm"}, {"u", "pastel"}}},
      {"matrices -msepia -nvivid", {{"m", "sepia"}, {"n", "vivid"}}},
      {"median -z5", {{"z", 5}}},
      {"operator -olaplace -w -f", {{"o", "laplace"}, {"w", true}, {"f", true}}},
  };
  std::printf("640 x 400, fit view with the pixels before, median of %d renders:\n", runs);
  for (const auto& [name, settings] : cases) {
    std::printf("  %-28s %7.2f ms\n", name, medianRender(*studio, settings, view, runs));
  }
}

void benchLargePicture(int runs) {
  writePicture("large", 4096, 4096);
  Clock::time_point start = Clock::now();
  const auto studio = kuv::studio::openStudio({"large"});
  std::printf("4096 x 4096: open %.1f ms\n", milliseconds(Clock::now() - start));
  const nlohmann::json fit = {{"scale", "fit"}, {"maxWidth", 1600}, {"maxHeight", 1000}};
  start = Clock::now();
  kuv::studio::renderPreview(*studio, {{"settings", nlohmann::json::object()}, {"view", fit}});
  std::printf("  first fit view (makes the reduced copy) %.1f ms\n",
              milliseconds(Clock::now() - start));
  std::printf("  fit view, -z5, median %.2f ms\n", medianRender(*studio, {{"z", 5}}, fit, runs));
  const nlohmann::json band = {{"scale", "full"}, {"rows", {2000, 2800}}};
  std::printf("  full view, 800 rows, -z5, median %.2f ms\n",
              medianRender(*studio, {{"z", 5}}, band, runs));
  std::printf("  full view, 800 rows from row 2000, -f (from the top), median %.2f ms\n",
              medianRender(*studio, {{"f", true}}, band, runs));
}

int run(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: studio_bench SAMPLES [RUNS]\n", stderr);
    return 1;
  }
  const std::filesystem::path samples = std::filesystem::absolute(argv[1]);
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 31;
  std::string work = "/dev/shm/kuv-studio-bench.XXXXXX";
  if (mkdtemp(work.data()) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  for (const auto& entry : std::filesystem::directory_iterator(samples)) {
    std::filesystem::copy(entry.path(), work);
  }
  std::filesystem::current_path(work);
  unsetenv("KUVPATH");
  benchSmallPicture(runs);
  benchLargePicture(runs);
  std::filesystem::current_path("/");
  std::filesystem::remove_all(work);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "studio_bench: %s\n", error.what());
  } catch (...) {
    std::fputs("studio_bench: a run ended early (is SAMPLES the samples folder?)\n", stderr);
  }
  return 1;
}
