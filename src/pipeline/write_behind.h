// The output's blocks written on a second thread while the lines after them are computed.
#pragma once

#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>

#include "pipeline/image_input.h"
#include "pipeline/image_output.h"

namespace kuv {

// Images of more blocks than this (about 4 MiB) are written behind: a smaller one loses more
// to the thread's start than it gains.
inline constexpr std::size_t kWriteBehindBlocks = 64;

// Each block handed over is written in one call, in order, as writeLines writes it; after a
// refusal nothing more is written. The line loop keeps what a one-thread run shows: the
// progress of a line reaches the console only once the lines before it are written, and a
// refusal ends the run at its line (line_pipeline.h). The file is not touched by anyone
// else while this lives. Each block goes to the file of the output it was handed from.
class WriteBehind {
 public:
  // Throws std::system_error when no thread can be started.
  WriteBehind();
  // Writes nothing more than the call in progress, if any.
  ~WriteBehind();
  WriteBehind(const WriteBehind&) = delete;
  WriteBehind& operator=(const WriteBehind&) = delete;

  // Takes the lines composed in `output` and not written (their bytes stay untouched until
  // they are) and counts them as written there.
  void handOver(ImageOutput& output);

  // Lines written, from line 0 on, so far.
  std::size_t written();
  // The line refused, once a write has been refused.
  std::optional<std::size_t> refused();

  // Waits until the lines before `line` are written or a write is refused; when it has to
  // wait, it waits until at most one block is still to be written.
  void awaitWritten(std::size_t line);
  // Waits until every block handed over is written or a write is refused.
  void awaitAll();

 private:
  void writeBlocks();

  std::array<ImageOutput, kInputSlots + 1> queue_{};  // never more blocks than the slots
  std::size_t handed_ = 0;                            // blocks handed over
  std::size_t done_ = 0;     // blocks written or passed over after a refusal
  std::size_t written_ = 0;  // lines written
  std::optional<std::size_t> refused_;
  bool stop_ = false;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::thread thread_;  // started last, once everything it reads is set
};

}  // namespace kuv
