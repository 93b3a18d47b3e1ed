#!/usr/bin/env python3
"""The browser half of bench/looks_browser.sh: the Looks pane's contact sheet of 10 procedures
on a 4000 x 3000 picture, from the page's request to the sheet drawn, as the page measures it
(performance.now() before the request, again once every look is on its canvas): the first
sheet of a freshly started studio (its reduced copy made on the way, beside the first fit
view), and the median and largest of many sheets after it.

Usage: looks_browser_bench.py KUV_STUDIO SAMPLES SHEETS
"""

import os
import random
import shutil
import statistics
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
import studio_browser_test as studio_page  # noqa: E402  (the test's own driver of the page)

LOOKS = 10


def write_picture(folder, name, width, height):
    """Pseudo-random pixels, the same on every run, with the .ipr beside them."""
    with open(os.path.join(folder, name + ".q0"), "wb") as image:
        image.write(random.Random(7).randbytes(width * height * 3))
    with open(os.path.join(folder, name + ".ipr"), "wb") as header:
        header.write(b"%d %d\r\n" % (width, height))


def sheet_drawn(page, count):
    studio_page.wait_for("sheet %d" % count, lambda: page.js(
        "return kuvLooks.loaded() && kuvLooks.timings().length") >= count)


def main():
    studio, samples, sheets = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]), int(sys.argv[3])
    folder = tempfile.mkdtemp(prefix="kuv-looks-bench-", dir="/dev/shm")
    process = browser = None
    try:
        for name in os.listdir(samples):
            shutil.copy(os.path.join(samples, name), folder)
        # The first ten procedures of the samples: tables, matrices, HSV, and -z5 -f, which
        # is computed on the whole picture and reduced.
        with open(os.path.join(samples, "KUV.PRC"), "rb") as procedures:
            lines = procedures.read().splitlines(keepends=True)[:LOOKS]
        with open(os.path.join(folder, "KUV.PRC"), "wb") as procedures:
            procedures.write(b"".join(lines))
        write_picture(folder, "photo", 4000, 3000)
        process, address, _, _ = studio_page.start_studio(studio, folder, picture="photo")
        browser = studio_page.start_browser(folder)
        page = studio_page.Page(browser, folder)
        browser.get(address)
        sheet_drawn(page, 1)
        page.wait_drawn()
        for count in range(2, sheets + 2):
            page.js("kuvLooks.refresh()")
            sheet_drawn(page, count)
        timings = page.js("return kuvLooks.timings()")
        shown = page.js("return document.querySelectorAll('#look-list .take').length")
        print("The contact sheet of %d looks (%s) on a 4000 x 3000 picture, 1366 x 768 window:"
              % (shown, " ".join(line.split()[0].decode() for line in lines)))
        print("  first sheet of a new studio  %7.1f ms" % timings[0])
        print("  %d sheets after it           median %7.1f ms, largest %7.1f ms"
              % (sheets, statistics.median(timings[1:]), max(timings[1:])))
    finally:
        if browser:
            browser.quit()
        if process:
            process.terminate()
            process.wait()
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
