// The studio's one engine, shared by renders and held alone by a change (save, apply, open).
// A change that waits keeps new renders out, so that it is served once the renders already
// running end: a plain shared mutex (glibc's prefers readers) lets a stream of renders keep a
// change waiting for as long as the stream lasts.
#pragma once

#include <mutex>
#include <shared_mutex>

namespace kuv::studio {

class EngineLock {
 public:
  // Shared with other renders; waits behind a change that is waiting.
  std::shared_lock<std::shared_mutex> forRender() {
    const std::lock_guard turn(turnstile_);
    return std::shared_lock(engine_);
  }
  // Alone; new renders wait at the turnstile meanwhile.
  std::unique_lock<std::shared_mutex> forChange() {
    const std::lock_guard turn(turnstile_);
    return std::unique_lock(engine_);
  }

 private:
  std::mutex turnstile_;
  std::shared_mutex engine_;
};

}  // namespace kuv::studio
