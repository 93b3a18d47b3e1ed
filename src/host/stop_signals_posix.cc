// Stop signals on a POSIX host: a fixed table of the run's own files that the handler reads.
// The table is the one state of the process that a signal handler may reach, so it is static,
// and the handler makes only async-signal-safe calls (openat, read, pwrite, ftruncate,
// unlinkat, sigaction, raise).
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstring>

#include "host/stop_signals.h"

namespace kuv {
namespace {

enum HoldKind : int { kFree = 0, kNewFile = 1, kBackup = 2 };

struct Hold {
  std::atomic<int> kind{kFree};  // set last, after the fields below
  int folder = -1;
  int restoreTo = -1;
  char entry[256] = {};  // a folder entry holds at most 255 bytes
};

// An image, its header and the old image kept for the pair: a few at once.
constexpr int kHolds = 16;
Hold holds[kHolds];  // NOLINT: reached from the signal handler
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

bool restore(const Hold& hold) {
  const int from = openat(hold.folder, hold.entry, O_RDONLY | O_CLOEXEC);
  if (from < 0) {
    return false;
  }
  if (ftruncate(hold.restoreTo, 0) != 0) {
    close(from);
    return false;  // the copy stays beside the file, under a name that says what it is
  }
  char block[4096];
  off_t at = 0;
  ssize_t got = 0;
  while ((got = read(from, block, sizeof block)) > 0) {
    if (pwrite(hold.restoreTo, block, static_cast<std::size_t>(got), at) != got) {
      close(from);
      return false;
    }
    at += got;
  }
  close(from);
  return got == 0 && unlinkat(hold.folder, hold.entry, 0) == 0;
}

void onStop(int signal) {
  for (Hold& hold : holds) {
    const int kind = hold.kind.exchange(kFree);
    if (kind == kNewFile) {
      unlinkat(hold.folder, hold.entry, 0);
    } else if (kind == kBackup) {
      restore(hold);
    }
  }
  struct sigaction plain {};
  plain.sa_handler = SIG_DFL;
  sigaction(signal, &plain, nullptr);
  raise(signal);  // waits until the handler returns, then ends the run as the signal does
}

void watchStops() {
  static const bool watched = [] {
    struct sigaction action {};
    action.sa_handler = onStop;
    sigemptyset(&action.sa_mask);
    for (const int signal : kStopSignals) {
      sigaddset(&action.sa_mask, signal);
    }
    for (const int signal : kStopSignals) {
      struct sigaction before {};
      // A signal that the caller ignores (nohup) stays ignored.
      if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler != SIG_IGN) {
        sigaction(signal, &action, nullptr);
      }
    }
    return true;
  }();
  static_cast<void>(watched);
}

sigset_t stopSet() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : kStopSignals) {
    sigaddset(&set, signal);
  }
  return set;
}

int hold(HoldKind kind, int folder, const std::string& entry, int restoreTo) {
  watchStops();
  if (entry.size() < sizeof Hold::entry) {
    for (int index = 0; index < kHolds; ++index) {
      Hold& slot = holds[index];
      if (slot.kind.load() == kFree && slot.folder < 0) {
        slot.folder = folder;
        slot.restoreTo = restoreTo;
        std::memcpy(slot.entry, entry.c_str(), entry.size() + 1);
        slot.kind.store(kind);
        return index;
      }
    }
  }
  close(folder);
  if (restoreTo >= 0) {
    close(restoreTo);
  }
  return -1;
}

}  // namespace

HeldStops::HeldStops() {
  const sigset_t set = stopSet();
  sigset_t before;
  sigemptyset(&before);
  pthread_sigmask(SIG_BLOCK, &set, &before);
  outer_ = sigismember(&before, SIGTERM) == 0;
}

HeldStops::~HeldStops() {
  if (outer_) {
    const sigset_t set = stopSet();
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  }
}

int holdNewFile(int folder, const std::string& entry) {
  return hold(kNewFile, folder, entry, -1);
}

int holdBackup(int folder, const std::string& entry, int restoreTo) {
  return hold(kBackup, folder, entry, restoreTo);
}

int heldFolder(int hold) {
  return hold >= 0 && hold < kHolds ? holds[hold].folder : -1;
}

void releaseHold(int hold) {
  if (hold < 0 || hold >= kHolds) {
    return;
  }
  Hold& slot = holds[hold];
  slot.kind.store(kFree);
  close(slot.folder);
  if (slot.restoreTo >= 0) {
    close(slot.restoreTo);
  }
  slot.restoreTo = -1;
  slot.folder = -1;
}

}  // namespace kuv

namespace kuv {

void removeHeldFile(int hold) {
  if (hold >= 0 && hold < kHolds) {
    unlinkat(holds[hold].folder, holds[hold].entry, 0);
  }
  releaseHold(hold);
}

bool restoreBackup(int hold) {
  const bool restored = hold >= 0 && hold < kHolds && restore(holds[hold]);
  releaseHold(hold);
  return restored;
}

}  // namespace kuv
