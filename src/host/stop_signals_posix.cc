// Stop signals on a POSIX host: a fixed table of the run's own files that the handler reads.
// The table is the one state of the process that a signal handler may reach, so it is static,
// and the handler makes only async-signal-safe calls (openat, read, pwrite, ftruncate,
// unlinkat, open, dup2, close, sigaction, raise).
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstring>
#include <iterator>

#include "host/stop_signals.h"

namespace kuv {
namespace {

// kBusy: being filled in or emptied by one thread, so that two (the studio's) never take one.
enum HoldKind : int { kFree = 0, kNewFile = 1, kBackup = 2, kBusy = 3 };

struct Hold {
  std::atomic<int> kind{kFree};  // set last, after the fields below
  int folder = -1;
  int restoreTo = -1;
  int writtenAs = -1;
  char entry[256] = {};  // a folder entry holds at most 255 bytes
};

// An image, its header and the old image kept for the pair: a few at once.
constexpr int kHolds = 16;
Hold holds[kHolds];  // NOLINT: reached from the signal handler
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction previousActions[std::size(kStopSignals)];  // NOLINT: as the holds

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
    const int kind = hold.kind.load();
    if (kind == kNewFile) {
      unlinkat(hold.folder, hold.entry, 0);
    } else if (kind == kBackup) {
      const int nothing = open("/dev/null", O_WRONLY | O_CLOEXEC);
      if (nothing >= 0) {
        dup2(nothing, hold.writtenAs);
        close(nothing);
      }
      restore(hold);
    }
  }
  for (std::size_t index = 0; index < std::size(kStopSignals); ++index) {
    if (kStopSignals[index] == signal) {
      sigaction(signal, &previousActions[index], nullptr);
    }
  }
  raise(signal);  // waits until this handler returns, then goes where it went before
}

void watchStops() {
  static const bool watched = [] {
    struct sigaction action {};
    action.sa_handler = onStop;
    sigemptyset(&action.sa_mask);
    for (const int signal : kStopSignals) {
      sigaddset(&action.sa_mask, signal);
    }
    for (std::size_t index = 0; index < std::size(kStopSignals); ++index) {
      // A signal that the caller ignores (nohup) stays ignored.
      if (sigaction(kStopSignals[index], nullptr, &previousActions[index]) == 0 &&
          previousActions[index].sa_handler != SIG_IGN) {
        sigaction(kStopSignals[index], &action, nullptr);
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

int hold(HoldKind kind, int folder, const std::string& entry, int restoreTo, int writtenAs) {
  watchStops();
  if (entry.size() < sizeof Hold::entry) {
    for (int index = 0; index < kHolds; ++index) {
      Hold& slot = holds[index];
      int free = kFree;
      if (slot.kind.compare_exchange_strong(free, kBusy)) {
        slot.folder = folder;
        slot.restoreTo = restoreTo;
        slot.writtenAs = writtenAs;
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
  sigset_t held;
  sigemptyset(&held);
  pthread_sigmask(SIG_BLOCK, &set, &held);
  for (std::size_t index = 0; index < std::size(kStopSignals); ++index) {
    if (sigismember(&held, kStopSignals[index]) == 0) {
      began_ |= 1U << index;
    }
  }
}

// Only those it began to hold: a caller that holds some itself (to wait for them) keeps them.
HeldStops::~HeldStops() {
  sigset_t set;
  sigemptyset(&set);
  for (std::size_t index = 0; index < std::size(kStopSignals); ++index) {
    if ((began_ & (1U << index)) != 0) {
      sigaddset(&set, kStopSignals[index]);
    }
  }
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

int holdNewFile(int folder, const std::string& entry) {
  return hold(kNewFile, folder, entry, -1, -1);
}

int holdBackup(int folder, const std::string& entry, int restoreTo, int writtenAs) {
  return hold(kBackup, folder, entry, restoreTo, writtenAs);
}

int heldFolder(int hold) {
  return hold >= 0 && hold < kHolds ? holds[hold].folder : -1;
}

void releaseHold(int hold) {
  if (hold < 0 || hold >= kHolds) {
    return;
  }
  Hold& slot = holds[hold];
  slot.kind.store(kBusy);
  close(slot.folder);
  if (slot.restoreTo >= 0) {
    close(slot.restoreTo);
  }
  slot.restoreTo = -1;
  slot.writtenAs = -1;
  slot.folder = -1;
  slot.kind.store(kFree);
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
