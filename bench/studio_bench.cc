// Times the studio's previews: a 640 x 400 picture after each change of a setting, and a
// 4096 x 4096 picture in the fit view and in bands of the full view; and the pixel readout. A
// benchmark, not a test: it prints its figures and never fails on one. Run it by bench/studio.sh,
// which also gives the peak memory.
//
// Beside each preview, kuv itself is run as a script runs it (the built binary, its output to
// the null device) with the words the preview shows, on the same pixels, and the ratio of the
// two is printed.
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

#include "host/child_process.h"
#include "studio/studio_answers.h"
#include "studio/studio_engine.h"
#include "studio/studio_requests.h"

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

struct Timing {
  double studio;  // ms, the median render
  double kuv;     // ms, the median run of kuv on the same pixels
};

// The median time of `runs` renders, each after a change of the slope (so no two requests are
// the same, as while a slider moves), and of as many runs of kuv with the same words on
// `kuvInput`, a picture of the pixels the render shows.
// `curves`, when not null, are drawn tables the renders carry (saved already, for kuv).
Timing medianRender(const kuv::studio::Studio& studio, nlohmann::json settings,
                    const nlohmann::json& view, int runs, const std::string& kuvInput,
                    const nlohmann::json& curves = nullptr) {
  std::vector<double> times;
  std::vector<double> kuvTimes;
  for (int run = 0; run < runs; ++run) {
    settings["a"]["rgb"] = std::to_string(1.0 + 0.01 * run);
    nlohmann::json request = {{"settings", settings}, {"view", view}};
    if (!curves.is_null()) {
      request["curves"] = curves;
    }
    const Clock::time_point start = Clock::now();
    const kuv::studio::Rendered rendered =
        kuv::studio::renderPreview(studio, kuv::studio::decodeRenderRequest(request));
    times.push_back(milliseconds(Clock::now() - start));
    if (!encodeAnswer(rendered.meta)["refused"].is_null()) {
      std::fprintf(stderr, "refused: %s\n", encodeAnswer(rendered.meta)["refused"].dump().c_str());
      std::exit(1);
    }
    std::vector<std::string> command = {KUV_BINARY};
    for (const nlohmann::json& word : encodeAnswer(rendered.meta)["words"]) {
      command.push_back(word.get<std::string>());
    }
    command.insert(command.end(), {kuvInput, "kuv-out"});
    const Clock::time_point kuvStart = Clock::now();
    if (kuv::waitForChild(kuv::startChild(command)) != 0) {
      std::fprintf(stderr, "kuv ended with a failure on %s\n", kuvInput.c_str());
      std::exit(1);
    }
    kuvTimes.push_back(milliseconds(Clock::now() - kuvStart));
  }
  return {median(times), median(kuvTimes)};
}

void printTiming(const char* name, Timing timing) {
  std::printf("  %-44s %7.2f ms   kuv %7.2f ms   %5.2f x\n", name, timing.studio, timing.kuv,
              timing.studio / timing.kuv);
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
  std::printf(
      "640 x 400, fit view with the pixels before, median of %d renders; kuv on the\n"
      "same picture; the render's time as a multiple of kuv's:\n",
      runs);
  for (const auto& [name, settings] : cases) {
    printTiming(name, medianRender(*studio, settings, view, runs, "small"));
  }
  // Drawn curves: their levels and table text made, and the table read, at every render.
  const nlohmann::json steep = {{0, 0}, {64, 16}, {192, 240}, {255, 255}};
  const nlohmann::json curves = {
      {"t", {{"name", "benchrgb"}, {"r", steep}, {"g", steep}, {"b", steep}}},
      {"u", {{"name", "benchhsv"}, {"s", steep}, {"v", steep}}}};
  for (const auto& [option, table] : curves.items()) {
    kuv::studio::saveCurve(*studio,
                           kuv::studio::decodeCurveSaveRequest({{"curves", {{option, table}}}}));
  }
  printTiming("drawn curves -t (R, G, B) and -u (S, V)",
              medianRender(*studio, nlohmann::json::object(), view, runs, "small", curves));
}

// Rows [first, last) of the picture `name` as a picture of their own.
void writeBand(const std::string& name, int width, int first, int last, const std::string& band) {
  const std::size_t lineSize = std::size_t(width) * 3;
  std::ifstream whole(name + ".q0", std::ios::binary);
  whole.seekg(std::streamoff(std::size_t(first) * lineSize));
  std::vector<char> bytes(std::size_t(last - first) * lineSize);
  whole.read(bytes.data(), std::streamsize(bytes.size()));
  std::ofstream(band + ".q0", std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
  std::ofstream(band + ".ipr", std::ios::binary)
      << std::to_string(width) << " " << std::to_string(last - first) << "\r\n";
}

void benchLargePicture(int runs) {
  writePicture("large", 4096, 4096);
  writeBand("large", 4096, 2000, 2800, "band");
  // Pre-smoothing runs down from the first row, so those rows need every row above them.
  writeBand("large", 4096, 0, 2800, "top");
  Clock::time_point start = Clock::now();
  const auto studio = kuv::studio::openStudio({"large"});
  std::printf("4096 x 4096: open %.1f ms\n", milliseconds(Clock::now() - start));
  const nlohmann::json fit = {{"scale", "fit"}, {"maxWidth", 1600}, {"maxHeight", 1000}};
  start = Clock::now();
  const kuv::studio::Rendered first = kuv::studio::renderPreview(
      *studio,
      kuv::studio::decodeRenderRequest({{"settings", nlohmann::json::object()}, {"view", fit}}));
  std::printf("  first fit view (makes the reduced copy) %.1f ms\n",
              milliseconds(Clock::now() - start));
  const int fitWidth = encodeAnswer(first.meta)["image"]["width"];
  const int fitHeight = encodeAnswer(first.meta)["image"]["height"];
  // kuv on the reduced copy: the pixels the fit view computes from.
  writePicture("fit", fitWidth, fitHeight);
  printTiming("fit view, -z5 (kuv on a picture of its size)",
              medianRender(*studio, {{"z", 5}}, fit, runs, "fit"));
  nlohmann::json exact = fit;
  exact["exact"] = true;
  printTiming("fit view, -z5, exact (kuv on the whole picture)",
              medianRender(*studio, {{"z", 5}}, exact, runs, "large"));
  const nlohmann::json band = {{"scale", "full"}, {"rows", {2000, 2800}}};
  printTiming("full view, 800 rows, -z5 (kuv on those rows)",
              medianRender(*studio, {{"z", 5}}, band, runs, "band"));
  printTiming("full view, those rows, -f (kuv on rows 0-2800)",
              medianRender(*studio, {{"f", true}}, band, runs, "top"));
}

// The readout of the point under the pointer (and of 8 pins beside it), as the page asks for
// it once a frame: the median and the slowest of `runs`, each at another point, against the
// 16.7 ms of a frame at 60 Hz.
void benchReadout(int runs) {
  writePicture("photo", 4000, 3000);
  const std::pair<const char*, const char*> pictures[] = {{"small", "640 x 400"},
                                                          {"photo", "4000 x 3000"}};
  const std::pair<const char*, nlohmann::json> cases[] = {
      {"gamma v, slope s", {{"g", {{"v", "1.4"}}}, {"a", {{"s", "1.25"}}}}},
      {"procedure SEPIA", {{"procedure", "SEPIA"}}},
      {"median -z5", {{"z", 5}}},
      {"pre-smoothing -f, low in the picture", {{"f", true}}},
  };
  std::printf("readout, median and slowest of %d requests (a frame is 16.7 ms):\n", runs);
  for (const auto& [picture, size] : pictures) {
    const auto studio = kuv::studio::openStudio({picture});
    const int width = studio->picture->geometry.width;
    const int height = studio->picture->geometry.height;
    for (const auto& [name, settings] : cases) {
      for (const int pins : {0, 8}) {
        std::vector<double> times;
        for (int run = 0; run < runs; ++run) {
          // The pointer moves a pixel a request, in the lower part (the most rows above).
          nlohmann::json points = {{width / 2 + run, height * 9 / 10}};
          for (int pin = 0; pin < pins; ++pin) {
            points.push_back({width * pin / 9, height * (pin + 1) / 10});
          }
          const Clock::time_point start = Clock::now();
          kuv::studio::readPixels(*studio, kuv::studio::decodeReadoutRequest(
                                               {{"settings", settings}, {"points", points}}));
          times.push_back(milliseconds(Clock::now() - start));
        }
        std::printf("  %-11s %-38s %d pins %7.2f ms  slowest %7.2f ms\n", size, name, pins,
                    median(times), *std::max_element(times.begin(), times.end()));
      }
    }
  }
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
  benchReadout(runs);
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
