// The job of Apply to all: each picture checked by Apply's rules, then run by kuv in process.
#include "studio/studio_batch.h"

#include <algorithm>
#include <exception>
#include <new>
#include <utility>

#include "console_text.h"
#include "driver/run_driver.h"
#include "files/file_names.h"
#include "files/file_search.h"
#include "files/header_files.h"
#include "files/path_rules.h"
#include "host/memory_streams.h"
#include "run_end.h"
#include "studio/studio_picture.h"
#include "studio/studio_refusal.h"
#include "studio/studio_writes.h"

namespace kuv::studio {
namespace {

// The line of kuv's console that holds its error, without bell and line end: the part from
// its mark on, after the progress counter where an input ended early.
std::string errorOf(const std::string& console) {
  std::string error;
  for (const std::string& line : consoleLines(console)) {
    if (const std::size_t at = line.rfind(kErrorMark); at != std::string::npos) {
      error = line.substr(at);
    }
  }
  return error;
}

// The picture as Apply's checks need it: its names and, where its headers give it, its size.
// Nothing when kuv could not size it: kuv then fails before it writes, with its own message.
std::optional<StudioPicture> sizedPicture(const std::string& word) {
  StudioPicture picture;
  picture.word = word;
  picture.kind = "q0";
  picture.name = findInputFile(buildFileName(word, ".q0", false, kHostRules), ".q0", kHostRules);
  try {
    CapturedOutput console;
    picture.geometry = resolveImageGeometry(findImageHeaders(picture.name, kHostRules),
                                            console.file(), kHostRules);
  } catch (const RunEnd&) {
    return std::nullopt;
  }
  return picture;
}

// Why Apply would not write `output` for `word` unasked, or "" when it would.
std::string skipReason(const std::string& word, const std::string& output,
                       const std::vector<std::string>& readFiles) {
  const std::optional<StudioPicture> picture = sizedPicture(word);
  if (!picture) {
    return "";
  }
  try {
    const std::vector<Replacement> asked =
        replacementsOf(applyTargets(output, *picture), *picture, readFiles);
    return asked.empty() ? "" : "not replaced: " + asked[0].file + " is " + asked[0].description;
  } catch (const StudioRefusal& refusal) {
    return refusal.message;
  }
}

// The word kuv reads a picture of the folder by.
std::string inputWord(const std::string& readFolder, const std::string& name) {
  const std::string path = readFolder + name;
  // kuv would take "-twarm.q0" for an option, as the studio's picture.
  return path.starts_with('-') ? "./" + path : path;
}

}  // namespace

BatchLines batchLines(const std::vector<std::string>& words, const std::string& readFolder,
                      const std::string& folder,
                      const std::optional<std::vector<std::string>>& pictures) {
  std::string list;
  if (pictures) {
    for (const std::string& name : *pictures) {
      if (!isPngName(name)) {
        list += (list.empty() ? "" : " ") + shellWord(inputWord(readFolder, name));
      }
    }
  } else {
    // Every name the listing takes for a Q0 image, and none kuv would take for an option.
    const bool bare = readFolder.empty() || readFolder.starts_with('-');
    list = shellWord(bare ? "./" + readFolder : readFolder) + "*.[qQ]0";
  }
  const std::string quoted = shellWord(folder);
  const std::string kuv = commandLineOf(words);
  const std::string made = "mkdir -p " + quoted + " && ";
  return {.loop = made + "for image in " + list + "; do " + kuv + " \"$image\" " + quoted +
                  "\"$(basename \"$image\")\" >/dev/null || echo \"failed: $image\"; done",
          .parallel = made + "parallel " + shellWord(kuv + " {} " + quoted + "{/} >/dev/null") +
                      " ::: " + list};
}

BatchJob::BatchJob(BatchPlan plan) : plan_(std::move(plan)) {
  status_.state = BatchState::kRunning;
  status_.start = plan_.start;
  thread_ = std::thread([this] { run(); });
}

BatchJob::~BatchJob() {
  stop();
  thread_.join();
}

void BatchJob::stop() {
  stopAsked_ = true;
  const std::lock_guard hold(lock_);
  if (status_.state == BatchState::kRunning) {
    status_.state = BatchState::kStopping;
  }
}

bool BatchJob::running() const {
  const std::lock_guard hold(lock_);
  return status_.state == BatchState::kRunning || status_.state == BatchState::kStopping;
}

BatchStatus BatchJob::status(std::size_t from) const {
  const std::lock_guard hold(lock_);
  BatchStatus status = status_;
  const std::size_t first = std::min(from, status_.outcomes.size());
  const std::size_t count = std::min(kOutcomesPerStatus, status_.outcomes.size() - first);
  const auto begin = status_.outcomes.begin() + static_cast<std::ptrdiff_t>(first);
  status.outcomes.assign(begin, begin + static_cast<std::ptrdiff_t>(count));
  status.next = first + count;
  return status;
}

void BatchJob::run() {
  for (const std::string& name : plan_.pictures) {
    if (stopAsked_) {
      break;
    }
    // Nothing may leave the job's thread: what a check of the picture meets fails that picture.
    std::string failure;
    try {
      runPicture(name);
    } catch (const RunEnd& end) {
      failure = errorOf(end.message);
      if (failure.empty()) {
        failure = " error: the picture could not be checked";
      }
    } catch (const StudioRefusal& refusal) {
      failure = refusal.message;
    } catch (const std::bad_alloc&) {
      failure = " error: Not enough memory";
    } catch (const std::exception& error) {
      failure = std::string(" error: ") + error.what();
    }
    if (!failure.empty()) {
      const std::lock_guard hold(lock_);
      status_.current.clear();
      ++status_.failed;
      status_.outcomes.push_back({name, true, failure});
    }
  }
  const std::lock_guard hold(lock_);
  status_.state = stopAsked_ ? BatchState::kStopped : BatchState::kFinished;
}

void BatchJob::runPicture(const std::string& name) {
  {
    const std::lock_guard hold(lock_);
    status_.current = name;
  }
  const std::string word = inputWord(plan_.readFolder, name);
  const std::string output = plan_.start.folder + name;
  std::string skip =
      isPngName(name) ? convertFirst(word) : skipReason(word, output, plan_.readFiles);
  BatchOutcome outcome{name, false, std::move(skip)};
  bool stopped = false;
  if (outcome.message.empty()) {
    std::vector<std::string> words = plan_.words;
    words.push_back(word);
    words.push_back(output);
    CapturedOutput console;
    const int code =
        runKuv(words, console.file(), HelpEncoding::kUtf8, [this] { return stopAsked_.load(); });
    outcome.message = code == 0 ? "" : errorOf(console.text());
    outcome.failed = code != 0;
    // A stopped run ends with no message of its own.
    stopped = code != 0 && outcome.message.empty();
  }
  const std::lock_guard hold(lock_);
  status_.current.clear();
  if (stopped) {
    status_.stoppedAt = name;
  } else if (outcome.message.empty()) {
    ++status_.done;
  } else {
    ++(outcome.failed ? status_.failed : status_.skipped);
    status_.outcomes.push_back(std::move(outcome));
  }
}

}  // namespace kuv::studio
