// A writer thread fed blocks of lines through a small queue under one lock.
#include "pipeline/write_behind.h"

namespace kuv {

WriteBehind::WriteBehind() : thread_([this] { writeBlocks(); }) {}

WriteBehind::~WriteBehind() {
  {
    const std::lock_guard lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void WriteBehind::handOver(ImageOutput& output) {
  if (output.lines == 0) {
    return;
  }
  {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return handed_ - done_ < queue_.size(); });
    queue_[handed_ % queue_.size()] = output;
    ++handed_;
  }
  changed_.notify_all();
  output.firstLine += output.lines;
  output.lines = 0;
}

std::size_t WriteBehind::written() {
  const std::lock_guard lock(mutex_);
  return written_;
}

std::optional<std::size_t> WriteBehind::refused() {
  const std::lock_guard lock(mutex_);
  return refused_;
}

void WriteBehind::awaitWritten(std::size_t line) {
  std::unique_lock lock(mutex_);
  if (written_ >= line || refused_) {
    return;
  }
  // Waking is dear on a virtual machine: wait for room for several blocks at once.
  changed_.wait(lock, [&] { return (written_ >= line && handed_ - done_ <= 1) || refused_; });
}

void WriteBehind::awaitAll() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return done_ == handed_; });
}

void WriteBehind::writeBlocks() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stop_ || done_ < handed_; });
    if (stop_) {
      return;
    }
    ImageOutput block = queue_[done_ % queue_.size()];
    if (!refused_) {
      lock.unlock();
      const std::optional<std::size_t> refusal = writeLines(block);
      lock.lock();
      if (refusal) {
        refused_ = refusal;
      } else {
        written_ = block.firstLine;
      }
    }
    ++done_;
    changed_.notify_all();
  }
}

}  // namespace kuv
