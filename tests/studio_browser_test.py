#!/usr/bin/env python3
"""KUV Studio in a real browser: headless chromium, driven through chromedriver, on a copy of
the sample chart. It moves the page's controls, checks the command line shown, compares the
canvas pixels at 1:1 with what kuv writes for that command line, saves a procedure, applies the
settings, is refused with a wrong token, keeps working beside a second studio and after a
reload, opens through the launcher page of --open, lets a page of another local port neither
drive it nor learn its token, fits a laptop's window and a small one, loses the connection, and
keeps screenshots.

Usage: studio_browser_test.py --studio KUV_STUDIO --kuv KUV --samples DIR --screenshots DIR
"""

import argparse
import base64
import http.server
import json
import os
import re
import select
import shlex
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import types
import urllib.error
import urllib.request

from selenium import webdriver
from selenium.common.exceptions import WebDriverException
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import Select

WAIT_SECONDS = 30


class Failure(Exception):
    pass


def wait_for(what, condition, seconds=WAIT_SECONDS):
    """Polls condition() until it is true; fails naming `what` after `seconds`."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.02)
    raise Failure("timed out waiting for " + what)


def start_studio(studio, folder, *words, environment=None, picture="chart"):
    """Starts kuv-studio on `picture` (None: none) in `folder`; returns the process and the
    address printed."""
    process = subprocess.Popen([studio, *([picture] if picture else []), *words], cwd=folder,
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                               env=environment or clean_environment())
    ready, _, _ = select.select([process.stdout], [], [], WAIT_SECONDS)
    if not ready:
        process.kill()
        raise Failure("kuv-studio printed no address")
    line = process.stdout.readline().decode()
    match = re.search(r"(http://127\.0\.0\.1:(\d+)/\?token=([0-9a-f]{32}))\s+\(Ctrl-C ends it\)", line)
    if not match:
        process.kill()
        raise Failure("unexpected first line: " + repr(line))
    return process, match.group(1), int(match.group(2)), match.group(3)


def clean_environment():
    environment = {key: value for key, value in os.environ.items() if key not in ("KUVPATH",)}
    environment["PATH"] = "/usr/bin:/bin"
    return environment


def start_browser(folder):
    chromium = shutil.which("chromium") or shutil.which("chromium-browser")
    driver_path = shutil.which("chromedriver")
    if not chromium or not driver_path:
        raise Failure("chromium and chromedriver must be on PATH")
    options = webdriver.ChromeOptions()
    options.binary_location = chromium
    for flag in ("--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update", "--disable-sync",
                 "--disable-dev-shm-usage", "--window-size=1366,768",
                 "--user-data-dir=" + os.path.join(folder, "profile")):
        options.add_argument(flag)
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        options.add_argument("--no-sandbox")  # chromium's sandbox refuses to run as root
    service = Service(executable_path=driver_path, log_path=os.path.join(folder, "chromedriver.log"))
    return webdriver.Chrome(service=service, options=options)


class Page:
    """The studio's page in the browser, as a user reaches it."""

    def __init__(self, browser, screenshots):
        self.browser = browser
        self.screenshots = screenshots

    def js(self, script, *arguments):
        return self.browser.execute_script(script, *arguments)

    def element(self, element_id):
        return self.browser.find_element(By.ID, element_id)

    def wait_drawn(self):
        wait_for("the newest settings to be drawn", lambda: self.js("return kuvStudio.idle()"))

    def wait_settled(self):
        wait_for("the page to settle", lambda: self.js("return kuvStudio.settled()"))

    def command_line(self):
        return self.element("command-line").text

    def reset(self):
        self.element("reset-all").click()
        self.wait_drawn()

    def open_group(self, group):
        details = self.element("group-" + group)
        if details.get_attribute("open") is None:
            details.find_element(By.TAG_NAME, "summary").click()

    def type_value(self, group, control, text):
        self.open_group(group)
        field = self.element("c-" + control)
        field.clear()
        field.send_keys(text)

    def choose_file(self, group, key, name):
        self.open_group(group)
        Select(self.element("l-" + key)).select_by_value(name)

    def tick(self, group, key):
        self.open_group(group)
        self.element("x-" + key).click()

    def scale(self, which):
        self.element("scale-" + which).click()

    def after_pixels(self):
        shown = self.js("return kuvStudio.afterPixels()")
        return shown["width"], shown["height"], base64.b64decode(shown["rgb"])

    def shoot(self, name):
        os.makedirs(self.screenshots, exist_ok=True)
        self.browser.save_screenshot(os.path.join(self.screenshots, name + ".png"))


def run_kuv(kuv, folder, command_line, output):
    """Runs kuv as the shown command line says, writing `output`; returns its bytes."""
    words = shlex.split(command_line)
    if words[0] != "kuv":
        raise Failure("the command line does not start with kuv: " + command_line)
    words[-1] = output
    result = subprocess.run([kuv] + words[1:], cwd=folder, capture_output=True,
                            env=clean_environment(), timeout=WAIT_SECONDS)
    if result.returncode != 0:
        raise Failure("kuv %s ended with %d: %r" % (command_line, result.returncode, result.stdout))
    with open(os.path.join(folder, output + ".q0"), "rb") as image:
        return image.read()


# Each case: what the user does, and the words the command line must then hold.
CASES = [
    ("procedure", lambda page: Select(page.element("procedure")).select_by_value("WARM"), ["-pWARM"]),
    ("value gamma and saturation slope",
     lambda page: (page.type_value("v", "g-v", "1.4"), page.type_value("s", "a-s", "1.25")),
     ["-as1.25", "-gv1.4"]),
    ("rgb table", lambda page: page.choose_file("t", "t", "poster"), ["-tposter"]),
    ("hsv table", lambda page: page.choose_file("t", "u", "pastel"), ["-upastel"]),
    ("rgb matrix", lambda page: page.choose_file("m", "m", "sepia"), ["-msepia"]),
    ("operator and its absolute value",
     lambda page: (page.choose_file("z", "o", "laplace"), page.tick("z", "w")), ["-olaplace", "-w"]),
    ("rank after smoothing", lambda page: (page.type_value("z", "z", "5"), page.tick("z", "f")),
     ["-z5", "-f"]),
    ("hue origin, bias and levels",
     lambda page: (page.type_value("h", "ch", "30"), page.type_value("h", "b-h", "-20"),
                   page.type_value("h", "q-h", "8")), ["-ch30", "-bh-20", "-qh8"]),
    ("rank as kuv reads it", lambda page: page.type_value("z", "z", "+5"), ["-z+5"]),
    ("a channel named in the R, G and B field", lambda page: page.type_value("rgb", "a-rgb", "r2"),
     ["-ar2"]),
    ("procedure with more on top",
     lambda page: (Select(page.element("procedure")).select_by_value("SEPIA"),
                   page.type_value("rgb", "a-rgb", "1.1"), page.type_value("b", "q-b", "16")),
     ["-pSEPIA", "-a1.1", "-qb16"]),
]


def clipping_of(pixels):
    """The page's table of clipped shares for these RGB bytes."""
    total = len(pixels) // 3
    rows = ["clipped    at 0  at 255"]
    for channel, name in enumerate("RGB"):
        values = pixels[channel::3]
        rows.append("%-7s%8s%8s" % (name, "%.1f %%" % (100 * values.count(0) / total),
                                    "%.1f %%" % (100 * values.count(255) / total)))
    return "\n".join(rows)


def check_fidelity(page, kuv, folder):
    page.scale("full")
    for number, (name, act, words) in enumerate(CASES):
        page.reset()
        act(page)
        page.wait_drawn()
        line = page.command_line()
        shown = shlex.split(line)
        for word in words:
            if word not in shown:
                raise Failure("%s: %s not in the command line %r" % (name, word, line))
        width, height, pixels = page.after_pixels()
        expected = run_kuv(kuv, folder, line, "case%d" % number)
        if (width, height) != (640, 400) or pixels != expected:
            differing = sum(1 for a, b in zip(pixels, expected) if a != b)
            raise Failure("%s: the canvas (%d x %d) differs from kuv's output in %d bytes"
                          % (name, width, height, differing + abs(len(pixels) - len(expected))))
        clipping = page.js("return document.getElementById('clipping').textContent")
        if clipping != clipping_of(expected):
            raise Failure("%s: %r, not %r" % (name, clipping, clipping_of(expected)))
        uses_matrix = "-msepia" in words or "-pSEPIA" in words
        if page.element("curves-note").is_displayed() != uses_matrix:
            raise Failure("%s: the note beside the curves is %s" % (name, "missing" if uses_matrix else "shown"))
        print("same pixels as kuv:", line)
        if number == 1:
            page.shoot("one-to-one")
    page.scale("fit")


def measure_moves(page):
    """Moves the R, G and B slope slider with the keyboard, one step at a time, and returns the
    times from each move to its new pixels on the canvas."""
    page.reset()
    before = len(page.js("return kuvStudio.timings()"))
    slider = page.element("s-a-rgb")
    for _ in range(12):
        slider.send_keys(Keys.ARROW_RIGHT)
        page.wait_drawn()
    timings = page.js("return kuvStudio.timings()")[before:]
    if not timings:
        raise Failure("no render was timed")
    if "-a1.12" not in shlex.split(page.command_line()):
        raise Failure("twelve steps of the slider did not give -a1.12: " + page.command_line())
    print("move to new pixels: median %.1f ms, max %.1f ms over %d moves"
          % (statistics.median(timings), max(timings), len(timings)))
    return timings


def check_refusal(page):
    """What kuv refuses is shown as kuv's message beside the group that caused it, nothing drawn
    for it: a value out of range, a rank out of range, -o with -z."""
    cases = [
        ("v", lambda: page.type_value("v", "g-v", "0")),
        ("z", lambda: page.type_value("z", "z", "12")),
        ("z", lambda: page.type_value("z", "z", "0")),
        ("z", lambda: (page.choose_file("z", "o", "laplace"), page.type_value("z", "z", "3"))),
    ]
    for group, act in cases:
        page.reset()
        act()
        page.wait_settled()
        wait_for("a refusal to be shown",
                 lambda: page.element("status").get_attribute("data-state") == "refused")
        beside = page.browser.find_elements(By.CSS_SELECTOR, '.messages[data-group="%s"] li' % group)
        if not beside or " error: " not in beside[0].text:
            raise Failure("no kuv message beside group %s for %s" % (group, page.command_line()))
        print("refused as kuv refuses:", page.command_line(), "->", beside[0].text)
    page.shoot("refused")
    page.reset()


def type_file(page, group, key, text):
    page.open_group(group)
    field = page.element("f-" + key)
    field.clear()
    field.send_keys(text)


def wait_refused(page, text):
    wait_for("the refusal " + text, lambda: text in page.element("status").text)


def check_long_refusal(page):
    """A refusal longer than the window is cut in the bar; the page never grows wider."""
    page.reset()
    type_file(page, "t", "t", "long" * 100)
    page.wait_settled()
    wait_refused(page, "Can't open long")
    width = page.js("return [document.documentElement.scrollWidth, window.innerWidth,"
                    " document.getElementById('reset-all').getBoundingClientRect().right]")
    if width[0] > width[1] or width[2] > width[1]:
        raise Failure("a long refusal widened the page: %r (page, window, Reset's right edge)" % width)
    page.shoot("long-refusal")
    faults = page.js(WINDOW_FAULTS)
    if faults:
        raise Failure("with a long refusal: " + "; ".join(faults))


def check_current_messages(page):
    """While the page refuses, the command line and the messages are those of the newest
    settings: one refusal, nothing left of the one before."""
    page.reset()
    type_file(page, "t", "t", "nosuch")
    page.wait_settled()
    wait_refused(page, "Can't open nosuch")
    type_file(page, "t", "t", "looks/warm")
    page.wait_settled()
    wait_refused(page, "names a folder")
    messages = [item.text for item in page.browser.find_elements(By.CSS_SELECTOR, "#all-messages li")]
    if len(messages) != 1 or "names a folder" not in messages[0]:
        raise Failure("messages after two refusals: %r" % messages)
    if "-tlooks/warm" not in shlex.split(page.command_line()):
        raise Failure("the command line is not the newest settings': " + page.command_line())
    page.reset()


def check_address_keeps_settings(page):
    """A reload restores the settings from the page's address, which holds no token."""
    page.reset()
    page.type_value("v", "g-v", "1.3")
    page.type_value("z", "z", "5")
    page.wait_drawn()
    line = page.command_line()
    wait_for("the settings in the address",
             lambda: '"z":"5"' in page.js("return decodeURIComponent(location.hash)"))
    fragment = page.js("return location.hash")
    if "look=" not in fragment or "token" in fragment:
        raise Failure("the address holds %r" % fragment)
    page.browser.refresh()
    page.wait_drawn()
    if page.command_line() != line:
        raise Failure("after a reload %r, not %r" % (page.command_line(), line))
    page.reset()


def check_other_tab(page, address):
    """A procedure saved in one tab is listed in another tab of the same studio."""
    first = page.browser.current_window_handle
    page.browser.switch_to.new_window("tab")
    page.browser.get(address)
    page.wait_drawn()
    second = page.browser.current_window_handle
    page.browser.switch_to.window(first)
    page.type_value("v", "g-v", "1.7")
    page.wait_drawn()
    page.element("save-name").clear()
    page.element("save-name").send_keys("TABLOOK")
    page.element("save").click()
    wait_for("the save to answer", lambda: "TABLOOK" in page.element("action-result").text)
    page.browser.switch_to.window(second)
    wait_for("the other tab to list TABLOOK", lambda: page.js(
        "return [...document.getElementById('procedure').options].some((o) => o.value === 'TABLOOK')"))
    page.browser.close()
    page.browser.switch_to.window(first)
    page.reset()


def check_pictures_listing(page, studio, samples):
    """Without a picture, a long listing scrolls within its pane and leaves the command line
    visible; once a picture is open, its button brings the listing back."""
    folder = tempfile.mkdtemp(prefix="kuv-studio-listing-")
    process = None
    try:
        shutil.copy(os.path.join(samples, "chart.q0"), os.path.join(folder, "a-chart.q0"))
        shutil.copy(os.path.join(samples, "chart.ipr"), os.path.join(folder, "a-chart.ipr"))
        for number in range(653):
            open(os.path.join(folder, "p%03d.q0" % number), "wb").close()
        process, address, _, _ = start_studio(studio, folder, picture=None)
        page.browser.get(address)
        wait_for("654 pictures listed", lambda: page.js(
            "return document.querySelectorAll('#picture-list button').length") == 654)
        reached = page.js("""
            const buttons = document.querySelectorAll('#picture-list button');
            const last = buttons[buttons.length - 1];
            last.scrollIntoView();
            const box = last.getBoundingClientRect();
            const line = document.getElementById('command-line').getBoundingClientRect();
            return [document.elementFromPoint(box.left + 5, box.top + box.height / 2) === last,
                    document.elementFromPoint(line.left + 5, line.top + line.height / 2)
                        === document.getElementById('command-line')];""")
        if reached != [True, True]:
            raise Failure("the last picture reachable, the command line uncovered: %r" % reached)
        page.shoot("pictures")
        page.browser.find_element(By.XPATH, "//button[text()='a-chart.q0']").click()
        wait_for("the opened picture in place of the listing",
                 lambda: not page.element("pictures").is_displayed())
        page.wait_drawn()
        page.element("show-pictures").click()
        if not page.element("pictures").is_displayed():
            raise Failure("no way back to the listing once a picture is open")
    finally:
        if process:
            process.terminate()
            process.wait(timeout=WAIT_SECONDS)
        shutil.rmtree(folder, ignore_errors=True)


def reduced(pixels, width, height, factor):
    """The rounded mean of each factor x factor block (partial ones at the edges), as the studio
    reduces a picture."""
    out = bytearray()
    for top in range(0, height, factor):
        rows = range(top, min(top + factor, height))
        for left in range(0, width, factor):
            columns = range(left, min(left + factor, width))
            count = len(rows) * len(columns)
            for channel in range(3):
                total = sum(pixels[(y * width + x) * 3 + channel] for y in rows for x in columns)
                out.append((total + count // 2) // count)
    return bytes(out)


# What lies past the window's edges, and which buttons can't be seen whole: each button is first
# scrolled into view within its own pane, then looked for at its four corners.
WINDOW_FAULTS = """
const [width, height] = [window.innerWidth, window.innerHeight];
const faults = [];
const name = (element) => element.id || element.getAttribute('aria-label') || element.textContent.trim().slice(0, 30) || element.tagName;
const shown = (box) => box.width > 0 && box.height > 0;
const clipped = (element) => {
  for (let above = element.parentElement; above && above !== document.body; above = above.parentElement) {
    const style = getComputedStyle(above);
    if (style.overflowX !== 'visible' || style.overflowY !== 'visible') {
      return true;
    }
  }
  return false;
};
if (document.documentElement.scrollWidth > width || document.body.scrollWidth > width) {
  faults.push('the page is ' + document.documentElement.scrollWidth + ' pixels wide');
}
for (const element of document.body.querySelectorAll('*')) {
  const box = element.getBoundingClientRect();
  // A pane that scrolls down holds its lines across: only the picture's panes pan sideways.
  const scrollsDown = ['auto', 'scroll'].includes(getComputedStyle(element).overflowY);
  if (shown(box) && scrollsDown && !element.closest('#viewport') &&
      element.scrollWidth > element.clientWidth + 1) {
    faults.push(name(element) + ' scrolls sideways: ' + element.scrollWidth + ' in ' + element.clientWidth);
  }
  if (shown(box) && !clipped(element) &&
      (box.left < -0.5 || box.top < -0.5 || box.right > width + 0.5 || box.bottom > height + 0.5)) {
    faults.push(name(element) + ' lies past the window: ' + JSON.stringify(box));
  }
}
for (const button of document.querySelectorAll('button')) {
  if (!shown(button.getBoundingClientRect())) {
    continue;  // hidden until it is wanted
  }
  button.scrollIntoView({block: 'nearest', inline: 'nearest'});
  const box = button.getBoundingClientRect();
  const corners = [[box.left + 2, box.top + 2], [box.right - 2, box.top + 2],
                   [box.left + 2, box.bottom - 2], [box.right - 2, box.bottom - 2]];
  if (!corners.every(([x, y]) => button.contains(document.elementFromPoint(x, y)))) {
    faults.push('the button ' + name(button) + ' is not seen whole: ' + JSON.stringify(box));
  }
}
const clipping = document.getElementById('clipping');
const range = document.createRange();
range.selectNodeContents(clipping);
const lines = new Set([...range.getClientRects()].map((box) => Math.round(box.top))).size;
if (lines !== clipping.textContent.split('\\n').length) {
  faults.push('the clipped shares take ' + lines + ' lines for ' + JSON.stringify(clipping.textContent));
}
return faults;
"""


def check_window_sizes(page):
    """In a laptop's window and in a small one, nothing lies past the window's edges, every
    button can be seen whole, and the clipped shares keep their lines; in the laptop's window
    the foot shows all it holds."""
    page.reset()
    page.type_value("z", "z", "5")  # the longest foot: Export's reason beside it
    page.wait_settled()
    try:
        for width, height in ((1366, 768), (640, 480)):
            page.browser.set_window_size(width, height)
            page.wait_settled()
            faults = page.js(WINDOW_FAULTS)
            foot = page.js("const foot = document.getElementById('foot');"
                           " return [foot.scrollHeight, foot.clientHeight];")
            if width == 1366 and foot[0] > foot[1]:
                faults.append("the foot holds %d pixels in %d" % tuple(foot))
            page.shoot("window-%d" % width)
            if faults:
                raise Failure("in a %d x %d window: %s" % (width, height, "; ".join(faults)))
    finally:
        page.browser.set_window_size(1366, 768)
    page.reset()


def check_exact_fit(page, kuv, folder):
    """In a window too small for the picture, the fit view of -z shows kuv's full-size result
    reduced, and says so."""
    page.browser.set_window_size(640, 600)
    try:
        page.reset()
        page.type_value("z", "z", "5")
        page.wait_drawn()
        image = page.js("return kuvStudio.image()")
        if not image["reduced"] or not image["fromResult"]:
            raise Failure("the fit view of -z5 is not kuv's result reduced: %r" % image)
        width, height, pixels = page.after_pixels()
        factor = -(-640 // width)
        expected = reduced(run_kuv(kuv, folder, page.command_line(), "exact"), 640, 400, factor)
        if pixels != expected:
            raise Failure("the fit view of -z5 differs from kuv's result reduced %d times: %r, %d x %d, %d bytes differ" % (factor, image, width, height, sum(1 for a, b in zip(pixels, expected) if a != b)))
        if "full-size result" not in page.element("stage-note").text:
            raise Failure("the fit view's note: " + page.element("stage-note").text)
        page.shoot("fit-exact")
    finally:
        page.browser.set_window_size(1366, 768)
    page.reset()


def check_one_to_one_views(page):
    """At 1:1 in a window narrower than the picture, the divider stays in the visible part, and
    side by side shows two panes, on screen together, that scroll together, each keeping its
    caption in view."""
    page.browser.set_window_size(900, 700)
    try:
        page.reset()
        page.element("divider").send_keys(Keys.END)
        page.scale("full")
        page.wait_drawn()
        inside = page.js("""
            const viewport = document.getElementById('viewport').getBoundingClientRect();
            const line = document.querySelector('#divider span').getBoundingClientRect();
            return line.left >= viewport.left && line.right <= viewport.right;""")
        if not inside:
            raise Failure("at 1:1 the divider lies outside the visible part")
        page.shoot("one-to-one-divider")
        page.element("layout-side").click()
        page.wait_drawn()
        panes = page.js("""
            const [before, after] = ['before-side', 'after-side'].map((id) => document.getElementById(id));
            before.scrollLeft = 150;
            before.scrollTop = 60;
            before.dispatchEvent(new Event('scroll'));
            const viewport = document.getElementById('viewport').getBoundingClientRect();
            const within = [before, after].every((pane) => {
              const box = pane.getBoundingClientRect();
              return box.left >= viewport.left && box.right <= viewport.right && box.width > 100;
            });
            const captioned = [before, after].every((pane) => {
              const box = pane.getBoundingClientRect();
              const caption = pane.querySelector('figcaption').getBoundingClientRect();
              return caption.left >= box.left && caption.top >= box.top && caption.right <= box.right;
            });
            return [within, after.scrollLeft, after.scrollTop, captioned];""")
        if panes != [True, 150, 60, True]:
            raise Failure("side by side at 1:1 (both panes on screen, the other pane's scroll, each"
                          " pane's caption in it): %r" % panes)
        page.shoot("one-to-one-side-by-side")
    finally:
        page.element("layout-divider").click()
        page.scale("fit")
        page.browser.set_window_size(1366, 768)
    page.reset()


def check_large_picture(page, studio, kuv):
    """A picture too large to send whole: at 1:1 only the part around the window is computed and
    sent, and what the window shows there is kuv's bytes."""
    width, height = 2400, 1600
    folder = tempfile.mkdtemp(prefix="kuv-studio-large-")
    process = None
    try:
        with open(os.path.join(folder, "large.q0"), "wb") as image:
            image.write(bytes((x * 7 + y * 3 + c * 50) % 256 for y in range(height)
                              for x in range(width) for c in range(3)))
        with open(os.path.join(folder, "large.ipr"), "wb") as header:
            header.write(b"%d %d\r\n" % (width, height))
        process, address, _, _ = start_studio(studio, folder, picture="large")
        page.browser.get(address)
        page.wait_drawn()
        page.scale("full")
        page.type_value("v", "g-v", "1.4")
        page.wait_drawn()
        page.js("document.getElementById('viewport').scrollTo(900, 700)")
        page.wait_drawn()
        image = page.js("return kuvStudio.image()")
        if image["width"] >= width or image["height"] >= height:
            raise Failure("the whole picture was sent at 1:1: %r" % image)
        shown = page.js("""
            const viewport = document.getElementById('viewport');
            return [viewport.scrollLeft, viewport.scrollTop, viewport.clientWidth, viewport.clientHeight];""")
        left, top, across, down = shown
        part = page.js("return kuvStudio.afterPixels(arguments[0])", [left, top, across, down])
        pixels = base64.b64decode(part["rgb"])
        written = run_kuv(kuv, folder, page.command_line(), "large-out")
        expected = b"".join(written[((top + row) * width + left) * 3:((top + row) * width + left + across) * 3]
                            for row in range(down))
        if pixels != expected:
            wrong = [i for i in range(0, len(expected), 3) if pixels[i:i + 3] != expected[i:i + 3]]
            raise Failure("the visible part at 1:1 of a large picture is not kuv's bytes: %r %r, %d of %d pixels differ, the first at %d, %d" % (image, shown, len(wrong), len(expected) // 3, (wrong or [0])[0] // 3 % across, (wrong or [0])[0] // 3 // across))
        page.shoot("large-one-to-one")
    finally:
        if process:
            process.terminate()
            process.wait(timeout=WAIT_SECONDS)
        shutil.rmtree(folder, ignore_errors=True)


def check_save(page, folder):
    with open(os.path.join(folder, "KUV.PRC"), "rb") as original:
        before = original.read()
    page.type_value("v", "g-v", "1.3")
    page.wait_drawn()
    page.element("save-name").send_keys("MYLOOK")
    page.element("save").click()
    wait_for("the save to answer", lambda: page.element("action-result").text)
    with open(os.path.join(folder, "KUV.PRC"), "rb") as saved:
        after = saved.read()
    if not after.startswith(before) or not re.search(rb"(^|\n)MYLOOK -gv1\.3\r?\n?$", after[len(before):]):
        raise Failure("KUV.PRC after the save: %r" % after[len(before) - 20:])
    # The list is made anew once the page has asked for the procedures again.
    wait_for("the saved procedure in the list", lambda: page.js(
        "return [...document.getElementById('procedure').options].some((o) => o.value === 'MYLOOK')"))
    page.element("save-name").clear()
    page.element("save-name").send_keys("MY LOOK")
    page.element("save").click()
    wait_for("the bad name to be refused", lambda: page.element("action-result").text.startswith("Not saved"))
    with open(os.path.join(folder, "KUV.PRC"), "rb") as kept:
        if kept.read() != after:
            raise Failure("a refused save changed KUV.PRC")
    print("saved:", repr(after[len(before):]), "refused:", page.element("action-result").text)


def check_apply(page, kuv, folder):
    output = page.element("apply-output")
    output.clear()
    output.send_keys("applied")
    wait_for("the output name in the command line", lambda: page.command_line().endswith(" applied"))
    # An answer still shown from before (a refused save) must not pass for Apply's.
    page.js("document.getElementById('action-result').textContent = ''")
    page.element("apply").click()
    wait_for("the apply to answer", lambda: page.element("action-result").text)
    with open(os.path.join(folder, "applied.q0"), "rb") as written:
        applied = written.read()
    if applied != run_kuv(kuv, folder, page.command_line(), "again"):
        raise Failure("Apply wrote other bytes than kuv")
    print("applied:", page.element("action-result").text.replace("\n", " | "))
    check_apply_confirm(page, kuv, folder)


def check_apply_confirm(page, kuv, folder):
    """A file that holds no image of the picture's size goes only on the person's word."""
    notes = os.path.join(folder, "notes.q0")
    with open(notes, "wb") as made:
        made.write(b"my notes")
    output = page.element("apply-output")
    output.clear()
    output.send_keys("notes")
    wait_for("the output name in the command line", lambda: page.command_line().endswith(" notes"))
    for choice in ("apply-keep", "apply-replace"):
        page.element("apply").click()
        wait_for("the question before replacing", lambda: page.element("apply-confirm").is_displayed())
        question = page.element("apply-confirm-text").text
        if "notes.q0: a file of 8 bytes" not in question:
            raise Failure("the question does not say what notes.q0 is: %r" % question)
        with open(notes, "rb") as kept:
            if kept.read() != b"my notes":
                raise Failure("notes.q0 replaced before the person chose")
        page.element(choice).click()
        wait_for("the answer after " + choice, lambda: not page.element("apply-confirm").is_displayed())
    wait_for("the replacing apply", lambda: "notes.q0" in page.element("action-result").text)
    with open(notes, "rb") as written:
        if written.read() != run_kuv(kuv, folder, page.command_line(), "again"):
            raise Failure("the confirmed Apply wrote other bytes than kuv")


def check_export(page, folder):
    """Export look is disabled, with kuv-lut's reason beside it, for a neighbourhood look, and
    writes the table of any other."""
    page.reset()
    page.type_value("z", "z", "5")
    page.wait_settled()
    wait_for("Export to be disabled for -z", lambda: not page.element("export").is_enabled())
    reason = page.element("export-reason").text
    if "-z" not in reason:
        raise Failure("no reason naming -z beside Export: %r" % reason)
    page.reset()
    page.type_value("v", "g-v", "1.2")
    page.wait_drawn()
    wait_for("Export to be enabled", lambda: page.element("export").is_enabled())
    page.js("document.getElementById('action-result').textContent = ''")  # Apply's answer
    page.element("export").click()
    wait_for("the export to answer", lambda: "look.cube" in page.element("action-result").text)
    with open(os.path.join(folder, "look.cube"), "rb") as table:
        if not table.read().startswith(b'TITLE "kuv -gv1.2"\nLUT_3D_SIZE 33\n'):
            raise Failure("look.cube is not the table of -gv1.2")
    print("exported:", page.element("action-result").text.replace("\n", " | "), "refused:", reason)


def check_wrong_token(port, token):
    for address, host in ((f"http://127.0.0.1:{port}/?token={'0' * 32}", None),
                          (f"http://127.0.0.1:{port}/api/state", None),
                          (f"http://127.0.0.1:{port}/?token={token}", f"evil.example:{port}")):
        request = urllib.request.Request(address, headers={"Host": host} if host else {})
        try:
            urllib.request.urlopen(request, timeout=WAIT_SECONDS)
            raise Failure("not refused: " + address)
        except urllib.error.HTTPError as error:
            if error.code != 403:
                raise Failure("%s answered %d, not 403" % (address, error.code))


# A page of another local web server: it finds the studio's port in its own address and tries
# what a page may send anywhere without asking: no-cors fetches as text/plain, with the
# browser's cookies, and then a plain form.
ATTACK_PAGE = """<!DOCTYPE html>
<title>another page</title>
<form id="form" method="POST" enctype="text/plain">
<input type="hidden" name='{"name": "FORMED", "settings": {}, "x": "' value='"}'>
</form>
<script>
const studio = 'http://127.0.0.1:' + new URLSearchParams(location.search).get('port');
const body = JSON.stringify({name: 'PWNED', settings: {a: {rgb: '9'}}});
Promise.allSettled([
  fetch(studio + '/api/save', {method: 'POST', mode: 'no-cors', credentials: 'include',
                               headers: {'Content-Type': 'text/plain'}, body}),
  fetch(studio + '/api/apply', {method: 'POST', mode: 'no-cors', credentials: 'include',
                                body: JSON.stringify({settings: {}, output: 'pwned'})}),
  fetch(studio + '/api/state', {mode: 'no-cors', credentials: 'include'}),
]).then(() => {
  const form = document.getElementById('form');
  form.action = studio + '/api/save';
  form.submit();
});
</script>
"""


class AttackServer:
    """The other local web server: serves ATTACK_PAGE and keeps the headers of every request."""

    def __init__(self):
        heard = self.heard = []

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                heard.append(str(self.headers))
                page = ATTACK_PAGE.encode()
                self.send_response(200)
                self.send_header("Content-Type", "text/html")
                self.send_header("Content-Length", str(len(page)))
                self.end_headers()
                self.wfile.write(page)

            def log_message(self, *ignored):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.server.timeout = WAIT_SECONDS
        self.port = self.server.server_address[1]
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def close(self):
        self.server.shutdown()
        self.server.server_close()


def check_other_origin(page, port, token, folder):
    with open(os.path.join(folder, "KUV.PRC"), "rb") as original:
        kept = original.read()
    names = sorted(os.listdir(folder))
    attacker = AttackServer()
    try:
        page.browser.get(f"http://127.0.0.1:{attacker.port}/attack.html?port={port}")
        wait_for("the other page's requests and its form", lambda: page.browser.current_url.startswith(
            f"http://127.0.0.1:{port}/api/save"))
        page.shoot("other-origin")
    finally:
        attacker.close()
    with open(os.path.join(folder, "KUV.PRC"), "rb") as after:
        if after.read() != kept:
            raise Failure("a page of another port changed KUV.PRC")
    if sorted(os.listdir(folder)) != names:
        raise Failure("a page of another port made files: %s" % (set(os.listdir(folder)) - set(names)))
    for headers in attacker.heard:
        if token in headers or "kuv_studio" in headers:
            raise Failure("the browser gave the token to another port: %r" % headers)
    print("a page of another port was refused; it heard no token in", len(attacker.heard), "requests")


XDG_OPEN = """#!/bin/sh
printf '%s' "$1" > "$(dirname "$0")/launched"
"""


def studio_page_loaded(page, origin):
    """True once the studio's page at `origin` has loaded its script. The address changes as
    the navigation begins, before the script runs: until then asking the page may fail."""
    try:
        return page.browser.current_url.startswith(origin) and page.js(
            "return document.readyState === 'complete' && typeof kuvStudio !== 'undefined'")
    except WebDriverException:
        return False


def check_two_studios_and_a_reload(page, arguments, folder):
    """A second studio, opened through --open's launcher page in another tab, and the first one
    again: both draw, also after a reload, and no address bar keeps the token."""
    second_folder = os.path.join(folder, "second")
    bin_folder = os.path.join(folder, "bin")
    os.makedirs(bin_folder)
    shutil.copytree(arguments.samples, second_folder)
    with open(os.path.join(bin_folder, "xdg-open"), "w") as script:
        script.write(XDG_OPEN)
    os.chmod(os.path.join(bin_folder, "xdg-open"), 0o755)
    environment = dict(clean_environment(), PATH=bin_folder + ":/usr/bin:/bin", TMPDIR=folder)
    second, _, second_port, _ = start_studio(arguments.studio, second_folder, "--open",
                                             environment=environment)
    try:
        launched = os.path.join(bin_folder, "launched")
        wait_for("xdg-open to be started", lambda: os.path.exists(launched) and os.path.getsize(launched))
        with open(launched) as recorded:
            launcher = recorded.read()
        first_tab = page.browser.current_window_handle
        page.browser.switch_to.new_window("tab")
        page.browser.get("file://" + launcher)
        wait_for("the launcher to lead to the second studio", lambda: studio_page_loaded(
            page, f"http://127.0.0.1:{second_port}/"))
        page.wait_drawn()
        for _ in range(2):
            if "token" in page.browser.current_url:
                raise Failure("the address bar keeps the token: " + page.browser.current_url)
            page.type_value("v", "g-v", "1.3")
            page.wait_drawn()
            if page.element("status").get_attribute("data-state") == "forbidden":
                raise Failure("a studio was refused beside another one")
            page.browser.switch_to.window(first_tab)
        page.browser.refresh()
        page.wait_drawn()
        page.type_value("v", "g-v", "1.4")
        page.wait_drawn()
        if page.element("status").get_attribute("data-state") == "forbidden":
            raise Failure("the studio refused its page after a reload")
        page.shoot("after-reload")
        print("two studios in one browser, and a reload: both draw; launcher", launcher)
    finally:
        second.terminate()
        second.wait(timeout=WAIT_SECONDS)


def samples_in(samples, prefix, screenshots=None):
    """A new temporary folder holding a copy of the samples; `screenshots` emptied of earlier
    runs' pictures (an old failure.png would tell of a failure that is gone)."""
    if screenshots and os.path.isdir(screenshots):
        for name in os.listdir(screenshots):
            if name.endswith(".png"):
                os.remove(os.path.join(screenshots, name))
    folder = tempfile.mkdtemp(prefix=prefix)
    for name in os.listdir(samples):
        shutil.copy(os.path.join(samples, name), folder)
    return folder


def report_failure(failure, browser, page):
    """Prints the failure, keeps a screenshot, and what the page held and logged, to tell the
    failure's cause."""
    print("FAIL:", type(failure).__name__, failure)
    if browser:
        page.shoot("failure")
        print("settings:", json.dumps(page.js("return kuvStudio.settings()")))
        print("status:", page.element("status").text)
        for entry in browser.get_log("browser"):
            print("browser:", entry.get("message"))


def run(arguments):
    return reported_run(arguments, "kuv-studio-browser-", lambda session: check_everything(session, arguments))


def check_everything(session, arguments):
    """The whole walk through the page, in one studio: its refusals, fidelity, the actions, a
    second studio, reloads, the lost connection, and the listing and large pictures after."""
    page, browser, studio, folder = session.page, session.browser, session.studio, session.folder
    address, port, token = session.address, session.port, session.token
    browser.get(f"http://127.0.0.1:{port}/?token={'f' * 32}")
    if "403" not in browser.find_element(By.TAG_NAME, "body").text:
        raise Failure("a wrong token was not refused")
    check_wrong_token(port, token)

    browser.get(address)
    page.wait_drawn()
    check_other_origin(page, port, token, folder)
    browser.get(address)
    page.wait_drawn()
    page.shoot("start")
    check_fidelity(page, arguments.kuv, folder)
    measure_moves(page)
    page.element("layout-side").click()
    page.wait_drawn()
    page.shoot("side-by-side")
    page.element("layout-divider").click()
    page.reset()
    Select(page.element("procedure")).select_by_value("WARM")
    page.type_value("v", "g-v", "1.2")
    page.wait_drawn()
    page.shoot("studio")
    check_window_sizes(page)
    check_refusal(page)
    check_save(page, folder)
    check_apply(page, arguments.kuv, folder)
    check_export(page, folder)
    check_two_studios_and_a_reload(page, arguments, folder)
    check_long_refusal(page)
    check_exact_fit(page, arguments.kuv, folder)
    check_one_to_one_views(page)
    check_current_messages(page)
    check_address_keeps_settings(page)
    check_other_tab(page, address)

    studio.terminate()
    if studio.wait(timeout=WAIT_SECONDS) != 0:
        raise Failure("kuv-studio did not end with 0 on SIGTERM")
    page.type_value("v", "g-v", "1.5")
    wait_for("the lost connection to show", lambda: page.element("status").get_attribute("data-state") == "lost")
    page.shoot("lost-connection")
    check_pictures_listing(page, arguments.studio, arguments.samples)
    check_large_picture(page, arguments.studio, arguments.kuv)

    print("screenshots in", arguments.screenshots)


def reported_run(arguments, prefix, body):
    """Starts kuv-studio on the chart in a copy of the samples, and a browser, and runs
    body(session) (its page, browser, studio, folder, address, port and token); 0 when it
    passes, else 1 with the failure reported. Everything started is ended, the folder removed."""
    session = types.SimpleNamespace(folder=samples_in(arguments.samples, prefix, arguments.screenshots),
                                    studio=None, browser=None, page=None)
    try:
        session.studio, session.address, session.port, session.token = start_studio(
            arguments.studio, session.folder)
        session.browser = start_browser(session.folder)
        session.page = Page(session.browser, arguments.screenshots)
        body(session)
        return 0
    except Exception as failure:  # a Failure, or the browser's own exceptions
        report_failure(failure, session.browser, session.page)
        return 1
    finally:
        close_all(session.browser, session.studio, session.folder)


def run_on_samples(arguments, prefix, checks):
    """reported_run with the page open: each of `checks` called with the page and the folder."""
    def body(session):
        session.browser.get(session.address)
        session.page.wait_drawn()
        for check in checks:
            check(session.page, session.folder)
    return reported_run(arguments, prefix, body)


def close_all(browser, studio, folder):
    """Ends the browser and the studio (either may be None) and removes the folder."""
    if browser:
        browser.quit()
    if studio and studio.poll() is None:
        studio.kill()
        studio.wait()
    shutil.rmtree(folder, ignore_errors=True)


def test_arguments():
    """The arguments every browser test of the studio takes, as absolute paths."""
    parser = argparse.ArgumentParser()
    names = ("studio", "kuv", "samples", "screenshots")
    for name in names:
        parser.add_argument("--" + name, required=True)
    arguments = parser.parse_args()
    for name in names:
        setattr(arguments, name, os.path.abspath(getattr(arguments, name)))
    return arguments


def main():
    sys.exit(run(test_arguments()))


if __name__ == "__main__":
    main()
