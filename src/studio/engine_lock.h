// The studio's one engine, shared by renders and held alone by a change (save, apply, open).
// A change that waits keeps new renders out, so that it is served once the renders already
// running end: a plain shared mutex (glibc's prefers readers) lets a stream of renders keep a
// change waiting for as long as the stream lasts.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <shared_mutex>

namespace kuv::studio {

class EngineLock {
 public:
  // Shared with other renders; waits behind a change that is waiting.
  std::shared_lock<std::shared_mutex> forRender() {
    return inTurn<std::shared_lock<std::shared_mutex>>(
        [this] { return std::shared_lock(engine_); });
  }
  // Alone; new renders wait their turn meanwhile.
  std::unique_lock<std::shared_mutex> forChange() {
    return inTurn<std::unique_lock<std::shared_mutex>>(
        [this] { return std::unique_lock(engine_); });
  }

 private:
  // Turns are taken in the order asked for: a mutex alone as the turnstile is not fair on
  // every host (under Wine a renderer that loops takes it again before the waiting change).
  template <typename Held, typename Take>
  Held inTurn(const Take& take) {
    std::unique_lock turn(turnstile_);
    const std::uint64_t ticket = nextTicket_++;
    nextTurn_.wait(turn, [&] { return serving_ == ticket; });
    turn.unlock();
    Held held = take();
    turn.lock();
    ++serving_;
    turn.unlock();
    nextTurn_.notify_all();
    return held;
  }

  std::mutex turnstile_;
  std::condition_variable nextTurn_;
  std::uint64_t nextTicket_ = 0;
  std::uint64_t serving_ = 0;
  std::shared_mutex engine_;
};

}  // namespace kuv::studio
