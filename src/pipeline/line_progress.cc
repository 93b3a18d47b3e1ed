// The progress line, formatted without the C library's printf and written a batch at a time.
#include "pipeline/line_progress.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <string_view>

namespace kuv {
namespace {

// "%4d line(s) left" CR at `text`; returns its length (at most kLongestProgress).
constexpr std::size_t kLongestProgress = 11 + 14;
std::size_t formatProgress(int linesLeft, char* text) {
  std::array<char, 11> digits{};
  const std::size_t length = static_cast<std::size_t>(
      std::to_chars(digits.begin(), digits.end(), linesLeft).ptr - digits.begin());
  const std::size_t blanks = length < 4 ? 4 - length : 0;
  std::fill_n(text, blanks, ' ');
  std::copy_n(digits.begin(), length, text + blanks);
  constexpr std::string_view kText = " line(s) left\r";
  std::copy(kText.begin(), kText.end(), text + blanks + length);
  return blanks + length + kText.size();
}

int linesLeftShown(int line, int height) {
  return line == 0 ? height : height - 1 - line;
}

}  // namespace

void showProgress(Progress& progress, int line) {
  std::array<char, 4096> text{};
  std::size_t used = 0;
  for (; progress.firstOwed <= std::min(line, progress.lastOwed); ++progress.firstOwed) {
    if (used + kLongestProgress > text.size()) {
      std::fwrite(text.data(), 1, used, progress.console);
      used = 0;
    }
    used += formatProgress(linesLeftShown(progress.firstOwed, progress.height), text.data() + used);
  }
  std::fwrite(text.data(), 1, used, progress.console);
  std::fflush(progress.console);
  progress.shownAt = ProgressClock::now();
}

void showProgressWhenDue(Progress& progress, int line) {
  if (ProgressClock::now() - progress.shownAt >= kProgressHold) {
    showProgress(progress, line);
  }
}

void oweProgress(Progress& progress, int line) {
  progress.lastOwed = line;
  if (progress.atOnce) {
    showProgress(progress, line);
  }
}

}  // namespace kuv
