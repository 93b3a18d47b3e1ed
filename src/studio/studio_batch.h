// Apply to all: kuv run over pictures of the folder into another folder, one picture after the
// other, as a job on a thread of its own that the page follows and may stop.
#pragma once

#include <atomic>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "studio/studio_settings.h"

namespace kuv::studio {

struct BatchRequest {
  StudioSettings settings;
  std::string folder;                                // the output folder, as typed
  std::optional<std::vector<std::string>> pictures;  // names of the listing; none: all of it
};

// Stop asks nothing more.
struct BatchStopRequest {};

// A picture that was not written.
struct BatchOutcome {
  std::string picture;  // as listed
  bool failed = false;  // kuv failed; else it was skipped before kuv ran
  std::string message;  // kuv's error line without bell and line end, or why it was skipped
};

struct BatchStart {
  std::size_t total = 0;
  std::string folder;    // where the outputs go, "NAME/"
  bool made = false;     // the folder was made for this job
  std::string loop;      // the same runs as a POSIX shell loop
  std::string parallel;  // and as one GNU parallel line
};

enum class BatchState { kNone, kRunning, kStopping, kStopped, kFinished };

// At most this many outcomes in one status, so that its answer stays small.
constexpr std::size_t kOutcomesPerStatus = 100;

struct BatchStatus {
  BatchState state = BatchState::kNone;
  BatchStart start;
  std::size_t done = 0;
  std::size_t skipped = 0;
  std::size_t failed = 0;
  std::string current;                 // the picture being run; "" between two
  std::string stoppedAt;               // the picture whose run a stop cut short, not placed
  std::vector<BatchOutcome> outcomes;  // from the `from`th on, at most kOutcomesPerStatus
  std::size_t next = 0;                // the `from` that follows these
};

// What a job runs: kuv with `words`, then each picture's input word and its output in the
// output folder.
struct BatchPlan {
  std::vector<std::string> words;
  std::string readFolder;              // the pictures' folder; "" for the current one
  std::vector<std::string> pictures;   // names of that folder
  std::vector<std::string> readFiles;  // support files kuv reads, never written
  BatchStart start;
};

// The shell loop and the GNU parallel line that write what a job of `words` writes into
// `folder` ("NAME/"): over `pictures` (names of `readFolder`, "" for the current one; their Q0
// images), or over every Q0 image of it when none are given.
struct BatchLines {
  std::string loop;
  std::string parallel;
};
BatchLines batchLines(const std::vector<std::string>& words, const std::string& readFolder,
                      const std::string& folder,
                      const std::optional<std::vector<std::string>>& pictures);

// One job: runs from construction until its last picture or a stop. Each picture is run as
// `kuv WORDS PICTURE FOLDER/NAME` in process, written by kuv's output rule. Skipped before kuv
// runs: a PNG (kuv reads Q0 pictures), an output Apply would never write (studio/studio_writes.h)
// and one that would replace a file only on the person's word there.
class BatchJob {
 public:
  explicit BatchJob(BatchPlan plan);
  ~BatchJob();  // stops the job and waits for it
  BatchJob(const BatchJob&) = delete;
  BatchJob& operator=(const BatchJob&) = delete;

  BatchStatus status(std::size_t from) const;
  // The picture being run is not placed (kuv keeps an old output and leaves nothing new); no
  // picture after it is begun. Every picture done so far stays as written.
  void stop();
  bool running() const;

 private:
  void run();
  void runPicture(const std::string& name);

  const BatchPlan plan_;
  std::atomic<bool> stopAsked_ = false;
  mutable std::mutex lock_;  // guards status_
  BatchStatus status_;
  std::thread thread_;
};

}  // namespace kuv::studio
