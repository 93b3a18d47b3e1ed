#!/usr/bin/env python3
"""The pixel readout following the pointer in a real browser (headless chromium): the pointer
moves a pixel every animation frame over the picture, and the page shows the readout of the
newest point it has; prints how many frames the frames took (the page's frame rate), the share
of moves whose point was read (the others gave way to a newer one), and the time from a move
to its values shown. A benchmark, not a test: it never fails on a figure.

Usage: studio_readout_browser_bench.py KUV_STUDIO SAMPLES FRAMES
"""

import os
import shutil
import statistics
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
import studio_browser_test as studio_page  # noqa: E402  (the test's own driver of the page)
from studio_browser_bench import write_picture  # noqa: E402

# Runs in the page: a move a frame across the after canvas, and each frame the point the
# readout shows; answers [frame times, [move time, point]..., {point: first shown}].
FOLLOW = """
const [frames, done] = [arguments[0], arguments[arguments.length - 1]];
const canvas = document.getElementById('after');
const box = canvas.getBoundingClientRect();
const moves = [];
const shown = {};
const frameTimes = [];
let frame = 0;
function step(now) {
  frameTimes.push(now);
  const answer = kuvReadout.answer();
  const first = answer && answer.read.points[0];
  if (first && !(first.x + ',' + first.y in shown)) {
    shown[first.x + ',' + first.y] = performance.now();
  }
  if (frame === frames) {
    done([frameTimes, moves, shown]);
    return;
  }
  const x = box.left + box.width * 0.2 + frame;
  const y = box.top + box.height * 0.8;
  const point = kuvView.pictureAtClient({x, y});
  canvas.dispatchEvent(new PointerEvent('pointermove', {clientX: x, clientY: y, bubbles: true}));
  moves.push([performance.now(), point.x + ',' + point.y]);
  frame += 1;
  requestAnimationFrame(step);
}
requestAnimationFrame(step);
"""


def follow(page, frames):
    frame_times, moves, shown = page.browser.execute_async_script(FOLLOW, frames)
    intervals = [b - a for a, b in zip(frame_times, frame_times[1:])]
    waits = [shown[point] - at for at, point in moves if point in shown]
    return statistics.median(intervals), len(waits) / len(moves), statistics.median(waits), max(waits)


def bench(studio, samples, picture, frames, cases):
    folder = tempfile.mkdtemp(prefix="kuv-studio-readout-bench-", dir="/dev/shm")
    process = browser = None
    try:
        for name in os.listdir(samples):
            shutil.copy(os.path.join(samples, name), folder)
        if picture != "chart":
            write_picture(folder, picture, 4000, 3000)
        process, address, _, _ = studio_page.start_studio(studio, folder, picture=picture)
        browser = studio_page.start_browser(folder)
        browser.set_script_timeout(120)
        page = studio_page.Page(browser, folder)
        browser.get(address)
        page.wait_drawn()
        for label, act in cases:
            page.reset()
            act(page)
            page.wait_drawn()
            frame, read, middle, largest = follow(page, frames)
            print("  %-40s frame %5.1f ms, %3.0f %% of moves read, move to values median %5.1f ms,"
                  " largest %5.1f ms" % (label, frame, 100 * read, middle, largest))
    finally:
        studio_page.close_all(browser, process, folder)


def main():
    studio, samples, frames = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]), int(sys.argv[3])
    print("The readout following the pointer, a move a frame for %d frames, 1366 x 768 window:" % frames)
    bench(studio, samples, "chart", frames, [
        ("640 x 400, fit, -gv1.4", lambda page: page.type_value("v", "g-v", "1.4")),
        ("640 x 400, fit, -z5 -f", lambda page: (page.type_value("z", "z", "5"), page.tick("z", "f"))),
    ])
    bench(studio, samples, "large", frames, [
        ("4000 x 3000, fit, -gv1.4", lambda page: page.type_value("v", "g-v", "1.4")),
        ("4000 x 3000, fit, -f (every row above)", lambda page: page.tick("z", "f")),
    ])


if __name__ == "__main__":
    main()
