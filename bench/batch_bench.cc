// Times one Apply to all of the studio: kuv's words over every picture of the current folder
// into FOLDER, as the page starts it, from the start to the job's end. A benchmark, not a test:
// it prints its figure, and fails only when a picture was not written. Run by bench/batch.sh,
// which times a shell loop of kuv over the same pictures beside it.
//
// batch_bench FOLDER [WORD...]
#include <chrono>
#include <cstdio>
#include <exception>
#include <string>
#include <thread>
#include <vector>

#include "studio/studio_engine.h"
#include "studio/studio_settings.h"

int main(int argc, char** argv) {
  using namespace kuv::studio;
  if (argc < 2) {
    std::fputs("usage: batch_bench FOLDER [WORD...]\n", stderr);
    return 1;
  }
  const std::vector<std::string> words(argv + 2, argv + argc);
  const std::optional<StudioSettings> settings = settingsOfWords(words);
  if (!settings) {
    std::fputs("batch_bench: the words are not of the page's form\n", stderr);
    return 1;
  }
  try {
    const std::unique_ptr<Studio> studio = openStudio({});
    const auto began = std::chrono::steady_clock::now();
    startBatch(*studio, {*settings, argv[1], std::nullopt});
    BatchStatus status = batchStatus(*studio, 0);
    while (status.state == BatchState::kRunning) {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      status = batchStatus(*studio, 0);
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - began;
    std::printf("%.3f %zu\n", took.count(), status.done);
    return status.done == status.start.total ? 0 : 1;
  } catch (const StudioRefusal& refusal) {
    std::fprintf(stderr, "batch_bench: %s\n", refusal.message.c_str());
  } catch (const std::exception& error) {
    std::fprintf(stderr, "batch_bench: %s\n", error.what());
  }
  return 1;
}
