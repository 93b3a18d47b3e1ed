// A run stopped by SIGINT, SIGTERM or SIGHUP leaves nothing of its own: it removes the new
// files it has begun and puts back the old contents it has kept, then ends as the signal ends
// it (after any handler that was there before). stop_signals_posix.cc answers on POSIX hosts;
// Windows has no such signals to catch.
#pragma once

#include <string>

namespace kuv {

// While one lives, those signals wait, so that a pair of files is placed whole: the signal
// ends the run only when the last one has gone.
class HeldStops {
 public:
  HeldStops();
  ~HeldStops();
  HeldStops(const HeldStops&) = delete;
  HeldStops& operator=(const HeldStops&) = delete;

 private:
  unsigned began_ = 0;  // the signals this one began to hold (one bit each), so lets go
};

// The entries below name files by the folder they are in, held open by `folder` (a descriptor
// that the hold then owns), so that a folder moved or replaced by a link meanwhile is still the
// one cleaned. Each returns the hold's number, or -1 when no more can be held (the descriptor
// is then closed).

// `entry` is a new file of the run's own, removed at a stop.
int holdNewFile(int folder, const std::string& entry);

// `entry` is a copy of the old contents of the file open for writing as `restoreTo`, written
// back into it and then removed at a stop. The hold owns `restoreTo` too. `writtenAs` is the
// descriptor through which the run writes that file: at a stop it is turned to the null device
// first, so that no other thread of the run writes over the old contents once they are back.
int holdBackup(int folder, const std::string& entry, int restoreTo, int writtenAs);

// The folder descriptor of hold `hold`.
int heldFolder(int hold);

// The file of `hold` is no longer the run's to remove; its folder is closed.
void releaseHold(int hold);

// Removes the file of `hold`, then releases it.
void removeHeldFile(int hold);

// The backup of `hold` written back into its file and removed, then released; false when it
// can't be written back, and then the copy stays.
bool restoreBackup(int hold);

}  // namespace kuv
