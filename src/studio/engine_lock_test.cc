// A change gets the engine while renders keep coming.
#include "studio/engine_lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "host/host_kind.h"

namespace kuv::studio {
namespace {

// Four renderers overlap without a pause; the renders that begin while the change waits are
// counted. Those already past the turnstile may end first; a lock that lets renders pass a
// waiting change counts until the renderers give up.
TEST(EngineLockTest, AChangeIsServedWhileRendersKeepComing) {
  EngineLock lock;
  constexpr int kRenderers = 4;
  constexpr int kGiveUp = 20000;  // renders in all, so that a starved change still ends
  std::atomic<int> renders = 0;
  std::atomic<bool> changed = false;
  std::vector<std::thread> renderers;
  renderers.reserve(kRenderers);
  for (int i = 0; i < kRenderers; ++i) {
    renderers.emplace_back([&] {
      while (!changed && renders < kGiveUp) {
        const auto held = lock.forRender();
        ++renders;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
    });
  }
  while (renders < 50) {
    std::this_thread::yield();
  }
  const int before = renders;
  {
    const auto held = lock.forChange();
    changed = true;
    // Under Wine a loaded machine may leave this thread unscheduled for milliseconds between
    // `before` and the turnstile; a lock that starves the change still counts to kGiveUp.
    const int allowed = (kWindowsHost ? 50 : 5) * kRenderers;
    EXPECT_LE(renders - before, allowed) << "renders passed the waiting change";
  }
  for (std::thread& renderer : renderers) {
    renderer.join();
  }
}

}  // namespace
}  // namespace kuv::studio
