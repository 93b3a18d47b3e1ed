#!/usr/bin/env python3
"""KUV Studio's zoom and pixel readout in a real browser (headless chromium): at 100 % the canvas
holds kuv's bytes, at 200 % and 400 % each pixel is a square of kuv's byte on the screen, below
100 % the picture is the one kuv makes of the reduced copy, a zoom keeps the pixel under the
pointer there, side by side both panes follow; the readout shows kuv's bytes and kuv's H, S, V
of them under the pointer and at pinned points, which are read again when the settings change.

Usage: studio_view_browser_test.py --studio KUV_STUDIO --kuv KUV --samples DIR --screenshots DIR
"""

import base64
import math
import os
import shutil
import struct
import sys
import tempfile
import zlib

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import Select

from studio_browser_test import (Failure, reduced, run_kuv, run_on_samples, start_studio, test_arguments,
                                 wait_for)

WIDTH, HEIGHT = 640, 400


def decode_png(data):
    """The width, height and RGB rows of an 8-bit, non-interlaced RGB or RGBA PNG."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise Failure("the screenshot is not a PNG")
    at, compressed, header = 8, b"", None
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            compressed += body
        at += 12 + length
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace:
        raise Failure("a screenshot PNG of another kind: %r" % (header,))
    step = 4 if colour == 6 else 3
    raw = zlib.decompress(compressed)
    stride = width * step
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - step] if i >= step else 0
            up, corner = previous[i], previous[i - step] if i >= step else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                guess = left + up - corner
                near = min((abs(guess - left), 0, left), (abs(guess - up), 1, up), (abs(guess - corner), 2, corner))
                line[i] = (line[i] + near[2]) & 255
        rows.append(bytes(b for i in range(0, stride, step) for b in line[i:i + 3]))
        previous = line
    return width, height, rows


def kuv_hsv(r, g, b, origin):
    """H, S, V of an RGB pixel by kuv's documented integer rule (hue in 256 units, 43 a sector;
    a grey has the origin's hue)."""
    largest, smallest = max(r, g, b), min(r, g, b)
    if largest == smallest:
        return origin, 0, largest
    d = largest - smallest

    def part(a, c):  # the quotient is taken before its sign
        return (a - c) * 43 // d if a >= c else -((c - a) * 43 // d)
    if r == largest:
        hue = part(g, b)
    elif g == largest:
        hue = 85 + part(b, r)
    else:
        hue = 171 + part(r, g)
    return hue, 255 * d // largest, largest


def set_zoom(page, button):
    page.element(button).click()
    page.wait_drawn()


def canvas_box(page, name="after"):
    return page.js("const b = document.getElementById(arguments[0]).getBoundingClientRect();"
                   "return [b.left, b.top, b.width, b.height];", name)


def hide_overlays(page, hidden):
    page.js("for (const e of document.querySelectorAll('#readout, figcaption, #stage-note, .pin, #divider'))"
            " e.style.visibility = arguments[0] ? 'hidden' : '';", hidden)


def check_screen_squares(page, expected, zoom):
    """Every screen pixel of the visible part of the after canvas is kuv's byte of the picture
    pixel it lies on: at zoom z a z x z square of it (device pixel ratio 1)."""
    hide_overlays(page, True)
    try:
        left, top, across, down = canvas_box(page)
        view = page.js("const v = document.getElementById('viewport'); const b = v.getBoundingClientRect();"
                       "return [b.left, b.top, b.left + v.clientWidth, b.top + v.clientHeight];")  # no scrollbars
        width, height, rows = decode_png(page.browser.get_screenshot_as_png())
    finally:
        hide_overlays(page, False)
    if round(across) != WIDTH * zoom or round(down) != HEIGHT * zoom:
        raise Failure("at %d %% the canvas is %r on the screen" % (zoom * 100, (across, down)))
    # The canvas lies on whole device pixels: its box may be a fraction off them.
    left, top = math.floor(left + 0.5), math.floor(top + 0.5)
    wrong, checked = 0, 0
    for y in range(max(math.ceil(view[1]), top), min(int(view[3]), top + round(down), height)):
        for x in range(max(math.ceil(view[0]), left), min(int(view[2]), left + round(across), width)):
            px, py = int((x - left) // zoom), int((y - top) // zoom)
            at = (py * WIDTH + px) * 3
            checked += 1
            if rows[y][x * 3:x * 3 + 3] != expected[at:at + 3]:
                wrong += 1
    if not checked or wrong:
        raise Failure("at %d %%: %d of %d screen pixels are not kuv's byte of their square"
                      % (zoom * 100, wrong, checked))
    print("at %d %%: %d screen pixels, each of its %d x %d square, are kuv's bytes" % (zoom * 100, checked, zoom, zoom))


def check_zoom_levels(page, kuv, folder):
    page.reset()
    page.element("layout-after").click()
    page.type_value("v", "g-v", "1.4")
    page.type_value("s", "a-s", "1.3")
    page.wait_drawn()
    line = page.command_line()
    expected = run_kuv(kuv, folder, line, "zoomed")
    for button, zoom in (("scale-full", 1), ("zoom-200", 2), ("zoom-400", 4)):
        set_zoom(page, button)
        width, height, pixels = page.after_pixels()
        if (width, height) != (WIDTH, HEIGHT) or pixels != expected:
            raise Failure("at %d %% the canvas is not kuv's bytes (%d x %d)" % (zoom * 100, width, height))
        rendering = page.js("return getComputedStyle(document.getElementById('after')).imageRendering")
        if rendering != "pixelated":
            raise Failure("at %d %% the pixels are drawn %s" % (zoom * 100, rendering))
        check_screen_squares(page, expected, zoom)
        page.shoot("zoom-%d" % (zoom * 100))
    # Below 100 %: the reduced copy as kuv makes it from the settings, one canvas pixel to one
    # screen pixel, never stretched.
    with open(os.path.join(folder, "chart.q0"), "rb") as picture:
        chart = picture.read()
    for button, factor in (("zoom-50", 2), ("zoom-25", 4)):
        set_zoom(page, button)
        width, height, pixels = page.after_pixels()
        small = (-(-WIDTH // factor), -(-HEIGHT // factor))
        with open(os.path.join(folder, "small%d.q0" % factor), "wb") as copy:
            copy.write(reduced(chart, WIDTH, HEIGHT, factor))
        with open(os.path.join(folder, "small%d.ipr" % factor), "wb") as header:
            header.write(b"%d %d\r\n" % small)
        words = line.split()
        words[-2] = "small%d" % factor
        if (width, height) != small or pixels != run_kuv(kuv, folder, " ".join(words), "small-out"):
            raise Failure("at %d %% the canvas (%d x %d) is not kuv's result of the copy reduced %d times"
                          % (100 // factor, width, height, factor))
        across, down = canvas_box(page)[2:]
        if (round(across), round(down)) != small:
            raise Failure("at %d %% the canvas is shown %r, not %r" % (100 // factor, (across, down), small))
        page.shoot("zoom-%d" % (100 // factor))
    print("25 %, 50 %: kuv's result of the copy reduced 4 and 2 times, unstretched")
    page.element("layout-divider").click()
    page.scale("fit")
    page.wait_drawn()


def pointed(page, x, y):
    return page.js("return kuvView.pictureAtClient({x: arguments[0], y: arguments[1]})", x, y)


def check_zoom_about_pointer(page):
    """With the keys and with Ctrl and the wheel, the pixel under the pointer stays under it."""
    page.reset()
    set_zoom(page, "scale-full")
    left, top, across, down = canvas_box(page)
    view = page.js("const b = document.getElementById('viewport').getBoundingClientRect();"
                   "return [b.left, b.top, b.width, b.height];")
    # A point off the middle, so that keeping it needs a scroll, and far enough from the
    # picture's edges that a scroll can keep it.
    x = int(view[0] + view[2] * 0.6)
    y = int(view[1] + view[3] * 0.4)
    ActionChains(page.browser).move_to_element_with_offset(
        page.element("viewport"), x - int(view[0] + view[2] / 2), y - int(view[1] + view[3] / 2)).perform()
    steps = [
        ("+", lambda: ActionChains(page.browser).send_keys("+").perform(), 2),
        ("+", lambda: ActionChains(page.browser).send_keys("+").perform(), 4),
        ("-", lambda: ActionChains(page.browser).send_keys("-").perform(), 2),
        ("Ctrl and the wheel", lambda: page.js(
            "document.getElementById('viewport').dispatchEvent(new WheelEvent('wheel', {deltaY: -100,"
            " ctrlKey: true, clientX: arguments[0], clientY: arguments[1], bubbles: true, cancelable: true}))", x, y), 4),
        ("Ctrl and the wheel back", lambda: page.js(
            "document.getElementById('viewport').dispatchEvent(new WheelEvent('wheel', {deltaY: 100,"
            " ctrlKey: true, clientX: arguments[0], clientY: arguments[1], bubbles: true, cancelable: true}))", x, y), 2),
    ]
    for name, act, zoom in steps:
        under = pointed(page, x, y)
        act()
        page.wait_drawn()
        if page.js("return document.getElementById('zoom-%d').getAttribute('aria-pressed')" % (zoom * 100)) != "true":
            raise Failure("%s did not give %d %%" % (name, zoom * 100))
        after = pointed(page, x, y)
        if after != under:
            raise Failure("%s to %d %%: the pointer was on %r, is now on %r" % (name, zoom * 100, under, after))
    print("zooms about the pointer keep pixel", after, "under it")
    page.shoot("zoom-about-pointer")
    # Side by side, both panes follow the one view: the same zoom, the same part.
    page.element("layout-side").click()
    page.wait_drawn()
    page.js("const pane = document.getElementById('after-side'); pane.scrollLeft = 333; pane.scrollTop = 210;"
            " pane.dispatchEvent(new Event('scroll'));")
    page.wait_drawn()
    panes = page.js("""
        const [b, a] = ['before', 'after'].map((id) => document.getElementById(id).getBoundingClientRect());
        const [pb, pa] = ['before-side', 'after-side'].map((id) => document.getElementById(id));
        return [b.width, b.height, a.width, a.height, pb.scrollLeft, pb.scrollTop, pa.scrollLeft, pa.scrollTop];""")
    if panes != [WIDTH * 2, HEIGHT * 2, WIDTH * 2, HEIGHT * 2, 333, 210, 333, 210]:
        raise Failure("side by side at 200 %%, the panes: %r" % panes)
    page.shoot("zoom-200-side-by-side")
    page.element("layout-divider").click()
    page.scale("fit")
    page.wait_drawn()


def wait_read(page):
    """The readout's newest answer, once it was read with the settings shown."""
    def read():
        if not page.js("return kuvReadout.settled()"):
            return None
        answer = page.js("return kuvReadout.answer()")
        return answer if answer and answer["settings"] == page.js("return kuvStudio.settings()") else None
    return wait_for("the readout to read the newest settings", read)["read"]


def check_readings(page, kuv, folder, chart, name):
    answer = wait_read(page)
    expected = run_kuv(kuv, folder, page.command_line(), "read")
    origin = answer["hueOrigin"]
    for point in answer["points"]:
        at = (point["y"] * WIDTH + point["x"]) * 3
        for side, pixels in (("before", chart), ("after", expected)):
            r, g, b = pixels[at:at + 3]
            want = {"r": r, "g": g, "b": b}
            want["h"], want["s"], want["v"] = kuv_hsv(r, g, b, origin)
            if point[side] != want:
                raise Failure("%s: the readout %s at %d, %d is %r, kuv's is %r"
                              % (name, side, point["x"], point["y"], point[side], want))
    shown = page.js("return [...document.querySelectorAll('#readout-rows tr')].map((row) =>"
                    " [...row.cells].slice(1, 15).map((cell) => cell.textContent))")
    for point in answer["points"]:
        cells = [str(point[key]) for key in ("x", "y")] + [
            str(point[side][key]) for side in ("before", "after") for key in "rgbhsv"]
        if cells not in shown:
            raise Failure("%s: the readout does not show %r: %r" % (name, cells, shown))
    return answer


# Each case: what the user does; the readout must then show kuv's bytes and kuv's H, S, V.
SETTINGS = [
    ("kuv's defaults", lambda page: None),
    ("value gamma, saturation slope", lambda page: (page.type_value("v", "g-v", "1.4"),
                                                    page.type_value("s", "a-s", "1.25"))),
    ("hue origin and bias", lambda page: (page.type_value("h", "ch", "30"), page.type_value("h", "b-h", "-20"))),
    ("rank after smoothing", lambda page: (page.type_value("z", "z", "5"), page.tick("z", "f"))),
    ("matrix and table", lambda page: (page.choose_file("m", "m", "sepia"), page.choose_file("t", "t", "poster"))),
    ("a procedure", lambda page: Select(page.element("procedure")).select_by_value("WARM")),
]


def check_newest_point_wins(page):
    """Moves faster than the answers come: one readout request at a time, and the values shown
    at the end are those of the newest point."""
    page.reset()
    last = page.js("""
        window.readoutsAtOnce = {now: 0, most: 0};
        const fetched = window.fetchBefore = window.fetch;
        window.fetch = async (path, ...rest) => {
          const counted = String(path).endsWith('/api/readout');
          if (counted) {
            readoutsAtOnce.now += 1;
            readoutsAtOnce.most = Math.max(readoutsAtOnce.most, readoutsAtOnce.now);
          }
          try {
            return await fetched(path, ...rest);
          } finally {
            if (counted) readoutsAtOnce.now -= 1;
          }
        };
        const canvas = document.getElementById('after');
        const box = canvas.getBoundingClientRect();
        let point = null;
        for (let step = 0; step < 60; step += 1) {
          const x = box.left + 5 + step * 7, y = box.top + 5 + step * 3;
          canvas.dispatchEvent(new PointerEvent('pointermove', {clientX: x, clientY: y, bubbles: true}));
          point = kuvView.pictureAtClient({x, y});
        }
        return point;""")
    read = wait_read(page)
    at_once = page.js("window.fetch = window.fetchBefore; return readoutsAtOnce")
    if at_once["most"] != 1 or [read["points"][0]["x"], read["points"][0]["y"]] != [last["x"], last["y"]]:
        raise Failure("60 quick moves: %r readouts at once, the last read %r, the newest point %r"
                      % (at_once["most"], read["points"][0], last))
    print("60 quick moves: one readout at a time, the newest point read last")


def check_readout(page, kuv, folder):
    """Pins by clicks at fit and at 200 %, the pointer's point, kuv's values at each for a table of
    settings; the pins stay and are read again after every change."""
    with open(os.path.join(folder, "chart.q0"), "rb") as picture:
        chart = picture.read()
    page.reset()
    canvas = page.element("after")
    divider = page.element("divider").get_attribute("aria-valuenow")
    for dx, dy in ((-200, -120), (150, 90), (0, 0)):
        ActionChains(page.browser).move_to_element_with_offset(canvas, dx, dy).click().perform()
    # A click pins and leaves the divider; a drag moves it and pins nothing.
    if page.element("divider").get_attribute("aria-valuenow") != divider:
        raise Failure("a click at fit moved the divider")
    ActionChains(page.browser).move_to_element_with_offset(canvas, -100, 0).click_and_hold() \
        .move_by_offset(40, 0).move_by_offset(40, 0).release().perform()
    if page.element("divider").get_attribute("aria-valuenow") == divider or len(page.js("return kuvReadout.pins()")) != 3:
        raise Failure("a drag at fit: the divider at %s, the pins %r"
                      % (page.element("divider").get_attribute("aria-valuenow"), page.js("return kuvReadout.pins()")))
    set_zoom(page, "zoom-200")
    ActionChains(page.browser).move_to_element_with_offset(page.element("viewport"), 40, -30).click().perform()
    pins = page.js("return kuvReadout.pins()")
    if len(pins) != 4:
        raise Failure("four clicks pinned %r" % pins)
    for number, (name, act) in enumerate(SETTINGS):
        page.reset()
        act(page)
        page.wait_drawn()
        # The pointer over the picture again: the controls took it away.
        ActionChains(page.browser).move_to_element_with_offset(page.element("viewport"), -60 - number, 50).perform()
        answer = check_readings(page, kuv, folder, chart, name)
        read = [{"x": point["x"], "y": point["y"]} for point in answer["points"]]
        if page.js("return kuvReadout.pins()") != pins or read[1:] != pins:
            raise Failure("%s: the pins %r became %r, read %r" % (name, pins, page.js("return kuvReadout.pins()"), read))
        print("readout equals kuv's bytes and H, S, V at", len(read), "points:", page.command_line())
        if number == 1:
            page.shoot("readout-pinned")
    page.shoot("readout-after-changes")
    # From the keyboard: P pins the pixel in the middle of the window, Enter on its button takes
    # a pin away.
    page.element("readout-clear").click()
    wait_for("every pin taken away", lambda: not page.js("return kuvReadout.pins()"))
    ActionChains(page.browser).move_to_element(page.element("command-line")).perform()
    page.element("viewport").send_keys("p")
    middle = page.js("const v = document.getElementById('viewport'); const b = v.getBoundingClientRect();"
                     "return kuvView.pictureAtClient({x: b.left + v.clientWidth / 2, y: b.top + v.clientHeight / 2})")
    wait_for("P to pin the middle", lambda: page.js("return kuvReadout.pins()") == [middle])
    for offset in ((-90, -40), (70, 30)):
        ActionChains(page.browser).move_to_element_with_offset(page.element("viewport"), *offset).click().perform()
    if len(page.js("return kuvReadout.pins()")) != 3:
        raise Failure("P and two clicks pinned %r" % page.js("return kuvReadout.pins()"))
    wait_read(page)  # the rows drawn anew no more
    page.browser.find_element("css selector", "#readout-rows button").send_keys(Keys.ENTER)
    wait_for("the pin taken away", lambda: len(page.js("return kuvReadout.pins()")) == 2)
    page.element("readout-clear").click()
    wait_for("every pin taken away", lambda: not page.js("return kuvReadout.pins()"))
    page.scale("fit")
    page.reset()


def write_blocky_picture(folder, name, width, height):
    """A picture of 2 x 2 blocks of one colour each, so that its copy reduced 2 times is the
    picture of one pixel a block (written too, as NAME-half); returns both pictures' bytes."""
    half_width, half_height = width // 2, height // 2
    base = bytes((x * 7 + c * 50) % 256 for x in range(half_width + 256) for c in range(3))
    shifts = [bytes((i + k) % 256 for i in range(256)) for k in range(256)]
    half = b"".join(base[(y % 37) * 3:(y % 37 + half_width) * 3].translate(shifts[y * 3 % 256])
                    for y in range(half_height))
    line = half_width * 3
    whole = b"".join(
        bytes(b for x in range(half_width) for b in half[y * line + x * 3:y * line + x * 3 + 3] * 2) * 2
        for y in range(half_height))
    for picture, bytes_, size in ((name, whole, (width, height)), (name + "-half", half, (half_width, half_height))):
        with open(os.path.join(folder, picture + ".q0"), "wb") as image:
            image.write(bytes_)
        with open(os.path.join(folder, picture + ".ipr"), "wb") as header:
            header.write(b"%d %d\r\n" % size)
    return whole, half


def visible_part(page, size):
    """The canvas's pixels the window shows, and where they lie: [left, top, width, height] in
    the canvas's pixels, within `size`."""
    box = page.js("""
        const v = document.getElementById('viewport').getBoundingClientRect();
        const viewport = document.getElementById('viewport');
        const c = document.getElementById('after').getBoundingClientRect();
        const canvas = document.getElementById('after');
        const per = canvas.width / c.width;
        const left = Math.max(0, Math.ceil((v.left - c.left) * per));
        const top = Math.max(0, Math.ceil((v.top - c.top) * per));
        return [left, top, Math.floor((v.left + viewport.clientWidth - c.left) * per) - left,
                Math.floor((v.top + viewport.clientHeight - c.top) * per) - top];""")
    left, top, across, down = box
    across, down = min(across, size[0] - left), min(down, size[1] - top)
    shown = page.js("return kuvStudio.afterPixels(arguments[0])", [left, top, across, down])
    return (left, top, across, down), base64.b64decode(shown["rgb"])


def part_of(pixels, width, left, top, across, down):
    return b"".join(pixels[((top + row) * width + left) * 3:((top + row) * width + left + across) * 3]
                    for row in range(down))


def check_large_zoom(page, studio, kuv):
    """A picture too large to send whole: at 200 % and at 50 % only a band around the window is
    computed, and what the window shows is kuv's bytes, of the picture and of its copy reduced."""
    width, height = 4000, 3000
    folder = tempfile.mkdtemp(prefix="kuv-studio-large-zoom-")
    process = None
    try:
        write_blocky_picture(folder, "large", width, height)
        process, address, _, _ = start_studio(studio, folder, picture="large")
        page.browser.get(address)
        page.wait_drawn()
        page.type_value("v", "g-v", "1.3")
        page.wait_drawn()
        line = page.command_line()
        words = line.split()
        words[-2] = "large-half"
        cases = (("zoom-200", (width, height), run_kuv(kuv, folder, line, "large-out"), (3000, 2600)),
                 ("zoom-50", (width // 2, height // 2), run_kuv(kuv, folder, " ".join(words), "half-out"),
                  (600, 500)))
        for button, size, expected, scroll in cases:
            set_zoom(page, button)
            page.js("document.getElementById('viewport').scrollTo(arguments[0], arguments[1])", *scroll)
            page.wait_drawn()
            image = page.js("return kuvStudio.image()")
            if image["width"] * image["height"] >= size[0] * size[1]:
                raise Failure("%s: the whole picture was sent: %r" % (button, image))
            (left, top, across, down), pixels = visible_part(page, size)
            if across < 100 or down < 100 or pixels != part_of(expected, size[0], left, top, across, down):
                raise Failure("%s: the visible part %r is not kuv's bytes (%r)" % (button, (left, top, across, down), image))
            print("%s of 4000 x 3000: the visible part %r is kuv's bytes, from a band %d x %d at %d, %d"
                  % (button, (left, top, across, down), image["width"], image["height"], image["left"], image["top"]))
            page.shoot("zoom-large-" + button[5:])
        # At fit the view is a reduced copy; the readout still reads kuv's full-size result.
        page.scale("fit")
        page.wait_drawn()
        ActionChains(page.browser).move_to_element_with_offset(page.element("after"), 37, 21).click().perform()
        point = wait_read(page)["points"][0]
        at = (point["y"] * width + point["x"]) * 3
        r, g, b = cases[0][2][at:at + 3]
        if [point["after"][key] for key in "rgb"] != [r, g, b] or \
                point["after"]["s"] != kuv_hsv(r, g, b, 0)[1]:
            raise Failure("at fit, the readout at %d, %d is %r, kuv wrote %r" % (point["x"], point["y"], point["after"], (r, g, b)))
        print("at fit (a reduced copy), the readout at", point["x"], point["y"], "is kuv's full-size byte")
        page.shoot("readout-reduced-fit")
    finally:
        if process:
            process.terminate()
            process.wait(timeout=30)
        shutil.rmtree(folder, ignore_errors=True)


def run(arguments):
    return run_on_samples(arguments, "kuv-studio-view-", [
        lambda page, folder: check_zoom_levels(page, arguments.kuv, folder),
        lambda page, folder: check_zoom_about_pointer(page),
        lambda page, folder: check_newest_point_wins(page),
        lambda page, folder: check_readout(page, arguments.kuv, folder),
        lambda page, folder: check_large_zoom(page, arguments.studio, arguments.kuv),
    ])


def main():
    sys.exit(run(test_arguments()))


if __name__ == "__main__":
    main()
