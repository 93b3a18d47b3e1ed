#!/usr/bin/env python3
"""The browser half of bench/studio_browser.sh: moves the R, G and B slope slider one step at
a time and prints the median and the largest time from each move to its new pixels on the
canvas, as the page measures it (performance.now() at the change, again once drawn).

Usage: studio_browser_bench.py KUV_STUDIO SAMPLES MOVES
"""

import os
import random
import shutil
import statistics
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
import studio_browser_test as studio_page  # noqa: E402  (the test's own driver of the page)
from selenium.webdriver.common.keys import Keys  # noqa: E402


def write_picture(folder, name, width, height):
    """Pseudo-random pixels, the same on every run, with the .ipr beside them."""
    with open(os.path.join(folder, name + ".q0"), "wb") as image:
        image.write(random.Random(7).randbytes(width * height * 3))
    with open(os.path.join(folder, name + ".ipr"), "wb") as header:
        header.write(b"%d %d\r\n" % (width, height))


def median_moves(page, moves, words):
    page.reset()
    if "-f" in words:
        page.tick("z", "f")
        page.wait_drawn()
    before = len(page.js("return kuvStudio.timings()"))
    slider = page.element("s-a-rgb")
    for _ in range(moves):
        slider.send_keys(Keys.ARROW_RIGHT)
        page.wait_drawn()
    timings = page.js("return kuvStudio.timings()")[before:]
    return statistics.median(timings), max(timings)


def bench(studio, samples, picture, moves, cases):
    folder = tempfile.mkdtemp(prefix="kuv-studio-browser-bench-", dir="/dev/shm")
    process = browser = None
    try:
        for name in os.listdir(samples):
            shutil.copy(os.path.join(samples, name), folder)
        if picture != "chart":
            write_picture(folder, picture, 4000, 3000)
        process, address, _, _ = studio_page.start_studio(studio, folder, picture=picture)
        browser = studio_page.start_browser(folder)
        page = studio_page.Page(browser, folder)
        browser.get(address)
        page.wait_drawn()
        for label, scale, words in cases:
            page.scale(scale)
            page.wait_drawn()
            middle, largest = median_moves(page, moves, words)
            print("  %-52s median %6.1f ms, largest %6.1f ms" % (label, middle, largest))
    finally:
        if browser:
            browser.quit()
        if process:
            process.terminate()
            process.wait()
        shutil.rmtree(folder, ignore_errors=True)


def main():
    studio, samples, moves = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]), int(sys.argv[3])
    print("From a moved control to pixels on the canvas, %d moves, 1366 x 768 window:" % moves)
    bench(studio, samples, "chart", moves, [
        ("640 x 400, fit", "fit", []),
        ("640 x 400, 1:1", "full", []),
        ("640 x 400, 1:1, -f", "full", ["-f"]),
    ])
    bench(studio, samples, "large", moves, [
        ("4000 x 3000 at 1:1, the visible part", "full", []),
        ("4000 x 3000 at 1:1, the visible part, -f", "full", ["-f"]),
    ])


if __name__ == "__main__":
    main()
