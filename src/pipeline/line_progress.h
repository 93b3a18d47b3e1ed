// The progress line "%4d line(s) left" CR: shown at once on a terminal, elsewhere held back.
#pragma once

#include <chrono>
#include <cstdio>

namespace kuv {

using ProgressClock = std::chrono::steady_clock;

// Off a terminal the progress may wait this long for the lines before it to be written.
inline constexpr ProgressClock::duration kProgressHold = std::chrono::milliseconds(100);

// The progress lines of output lines firstOwed .. lastOwed are not on the console yet. Before
// output line k it shows the height, then the input lines not yet read once that line's
// read-ahead is done: H, H-2, H-3, ..., 1, 0 (only 1 for a height of 1, as the first output
// line reads two input lines).
struct Progress {
  std::FILE* console = nullptr;
  int height = 0;
  bool atOnce = false;  // a person watches: every line is shown as it is owed
  int firstOwed = 0;
  int lastOwed = -1;
  ProgressClock::time_point shownAt{};
};

// Puts the owed progress of the lines up to `line` on the console, flushed.
void showProgress(Progress& progress, int line);

// The same, once the last showing is kProgressHold old.
void showProgressWhenDue(Progress& progress, int line);

// Output line `line` owes its progress; shown at once where a person watches.
void oweProgress(Progress& progress, int line);

}  // namespace kuv
