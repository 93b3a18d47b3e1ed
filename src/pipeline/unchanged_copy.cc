// The host's copy of an unchanged image, ended where the line loop would end it.
#include "pipeline/unchanged_copy.h"

#include <algorithm>

#include "host/file_copy.h"
#include "run_end.h"

namespace kuv {

bool copyUnchanged(const ImageStreams& streams, ImageGeometry geometry, Progress& progress) {
  const std::uint64_t lineSize = std::uint64_t(geometry.width) * 3;
  const auto height = static_cast<std::uint64_t>(geometry.height);
  const std::uint64_t chunkLines = std::max<std::uint64_t>(kCopyChunkBytes / lineSize, 1);
  std::uint64_t done = 0;  // lines copied
  while (done < height) {
    const std::uint64_t lines = std::min(chunkLines, height - done);
    const HostCopy copy = copyBetweenFiles(streams.input.file, streams.output, lines * lineSize);
    if (done == 0 && copy.bytes == 0 && copy.end != CopyEnd::kCopied) {
      return false;
    }
    if (copy.end == CopyEnd::kCopied) {
      done += lines;
      progress.lastOwed = static_cast<int>(done - 1);
      showProgressWhenDue(progress, progress.lastOwed);
      continue;
    }
    const std::uint64_t whole = done + copy.bytes / lineSize;
    if (copy.end == CopyEnd::kInputEnded) {
      // The line loop had written the lines before the one it read ahead.
      const std::uint64_t kept = whole == 0 ? 0 : whole - 1;
      progress.lastOwed = static_cast<int>(kept);
      if (cutFile(streams.output, kept * lineSize)) {
        showProgress(progress, progress.lastOwed);
        endRun(ExitCode::kFile, errorLine("Abnormal end of " + streams.inputName));
      }
    }
    progress.lastOwed = static_cast<int>(std::min(whole, height - 1));
    showProgress(progress, progress.lastOwed);
    endRun(ExitCode::kFile, "\r\n" + errorLine("Can't write " + streams.outputName));
  }
  showProgress(progress, geometry.height - 1);
  return true;
}

}  // namespace kuv
