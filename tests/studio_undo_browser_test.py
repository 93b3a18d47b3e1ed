#!/usr/bin/env python3
"""KUV Studio's undo and redo, its clipping marks and its keyboard access, in headless chromium
on a copy of the sample chart. Undo and redo walk through a sequence of changes, each step
giving back its command line and kuv's pixels; the clipping marks are exactly the pixels of
kuv's output at 0 or 255 and leave the picture's bytes as they are; every control is reached
by Tab and has an accessible name.

Usage: studio_undo_browser_test.py --studio KUV_STUDIO --kuv KUV --samples DIR --screenshots DIR
"""

import base64
import os
import re
import sys

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import Select

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from studio_browser_test import (  # noqa: E402
    Failure, close_all, run_kuv, run_on_samples, samples_in, start_studio, test_arguments, wait_for)


def drawn(page):
    """The command line and the after canvas once the newest settings are drawn."""
    page.wait_drawn()
    return page.command_line(), page.after_pixels()


def disabled(page, button):
    return page.element(button).get_attribute("aria-disabled") == "true"


def press(page, key, *held):
    """`key` with the `held` keys down, sent to whatever has the focus."""
    chain = ActionChains(page.browser)
    for modifier in held:
        chain.key_down(modifier)
    chain.send_keys(key)
    for modifier in reversed(held):
        chain.key_up(modifier)
    chain.perform()


def focus_picture(page):
    """The focus on the picture, away from any field, as a Tab to it would put it."""
    page.js("document.getElementById('viewport').focus()")


def drag_slider(page, slider_id):
    """Drags a slider from its middle to the right in several moves, as a hand does."""
    slider = page.element(slider_id)
    chain = ActionChains(page.browser).click_and_hold(slider)
    for _ in range(5):
        chain.move_by_offset(6, 0)
    chain.release().perform()


def commit_typed(page, group, control, text):
    """Types `text` into a field key by key and commits it with Enter."""
    page.type_value(group, control, text)
    page.element("c-" + control).send_keys(Keys.ENTER)


# Each step: what the person does; each must be one step of the history.
STEPS = [
    ("a procedure taken", lambda page: Select(page.element("procedure")).select_by_value("WARM")),
    ("a value typed and committed", lambda page: commit_typed(page, "v", "g-v", "1.45")),
    ("a slider dragged", lambda page: drag_slider(page, "s-a-rgb")),
    ("a slider stepped by a key", lambda page: page.element("s-b-rgb").send_keys(Keys.ARROW_LEFT)),
    ("a table chosen", lambda page: page.choose_file("t", "t", "poster")),
    ("a file name typed", lambda page: (page.element("f-m").send_keys("sepia"), page.element("f-m").send_keys(Keys.TAB))),
    ("a box ticked", lambda page: page.tick("z", "f")),
    ("a control reset by a double-click", lambda page: ActionChains(page.browser).double_click(
        page.element("c-g-v")).perform()),
    ("Reset all", lambda page: page.element("reset-all").click()),
]


def check_undo_redo(page):
    """Undo and redo, by buttons and keys in turn, give back every step's command line and pixels."""
    page.scale("full")
    page.reset()
    page.open_group("m")
    shown = [drawn(page)]
    for name, act in STEPS:
        act(page)
        shown.append(drawn(page))
        if shown[-1] == shown[-2]:
            raise Failure("%s changed nothing: %s" % (name, shown[-1][0]))
        print("step:", name, "->", shown[-1][0])
    ways = [lambda: page.element("undo").click(), lambda: (focus_picture(page), press(page, "z", Keys.CONTROL))]
    for at in range(len(STEPS) - 1, -1, -1):
        ways[at % 2]()
        if drawn(page) != shown[at]:
            raise Failure("undone to before %s: %s, not %s" % (STEPS[at][0], page.command_line(), shown[at][0]))
    if not disabled(page, "undo") or disabled(page, "redo"):
        raise Failure("at the first step Undo should be off and Redo on")
    page.shoot("undo-first-step")
    ways = [lambda: page.element("redo").click(), lambda: press(page, "z", Keys.CONTROL, Keys.SHIFT),
            lambda: press(page, "y", Keys.CONTROL)]
    for at in range(1, len(STEPS) + 1):
        ways[at % 3]()
        if drawn(page) != shown[at]:
            raise Failure("redone to after %s: %s, not %s" % (STEPS[at - 1][0], page.command_line(), shown[at][0]))
    if disabled(page, "undo") or not disabled(page, "redo"):
        raise Failure("at the last step Undo should be on and Redo off")
    # A change after an undo drops what was undone.
    page.element("undo").click()
    page.element("undo").click()
    page.type_value("rgb", "q-rgb", "6")
    page.element("undo").click()  # the typed value is committed as the field loses the focus
    if drawn(page) != shown[-3] or disabled(page, "redo"):
        raise Failure("undoing a typed value: %s, not %s" % (page.command_line(), shown[-3][0]))
    page.element("redo").click()
    if "-q6" not in page.command_line().split() or not disabled(page, "redo"):
        raise Failure("what was undone before the new change came back: %s" % page.command_line())
    print("undo and redo give back every step")
    check_typing_keeps_its_keys(page)
    page.scale("fit")


def check_typing_keeps_its_keys(page):
    """Ctrl+Z in a field undoes the typing there, not a step of the settings."""
    page.reset()
    commit_typed(page, "v", "g-v", "1.2")
    before = drawn(page)
    field = page.element("c-a-rgb")
    field.send_keys("3")
    wait_for("the typed slope", lambda: "-a3" in page.command_line().split())
    press(page, "z", Keys.CONTROL)
    wait_for("the field's own undo", lambda: field.get_attribute("value") == "")
    if drawn(page) != before or not disabled(page, "redo"):
        raise Failure("Ctrl+Z in a field moved the settings' history: %s" % page.command_line())
    # A list keeps no text of its own: there Ctrl+Z undoes the entry just chosen.
    Select(page.element("procedure")).select_by_value("SEPIA")
    wait_for("the procedure chosen", lambda: "-pSEPIA" in page.command_line().split())
    page.js("document.getElementById('procedure').focus()")
    press(page, "z", Keys.CONTROL)
    if drawn(page) != before:
        raise Failure("Ctrl+Z on the procedure list: %s" % page.command_line())


def marks_of(page, part=None):
    """The clipping canvas's RGBA bytes (of `part`, [left, top, width, height], or all), and
    whether it is shown."""
    shown = page.js("""
        const marks = document.getElementById('clip-marks');
        const [left, top, width, height] = arguments[0] || [0, 0, marks.width, marks.height];
        const data = marks.getContext('2d').getImageData(left, top, width, height).data;
        let text = '';
        for (let i = 0; i < data.length; i++) {
          text += String.fromCharCode(data[i]);
        }
        return [btoa(text), !marks.hidden && marks.getBoundingClientRect().width > 0];""", part)
    return base64.b64decode(shown[0]), shown[1]


def expected_marks(rgb):
    """Each pixel of kuv's output with a channel at 0 or 255, its clipped channels turned over;
    the others transparent."""
    turned = {0: 255, 255: 0}
    marks = bytearray(len(rgb) // 3 * 4)
    for pixel in range(len(rgb) // 3):
        red, green, blue = rgb[pixel * 3:pixel * 3 + 3]
        if red in turned or green in turned or blue in turned:
            marks[pixel * 4:pixel * 4 + 4] = bytes((turned.get(red, red), turned.get(green, green),
                                                    turned.get(blue, blue), 255))
    return bytes(marks)


# Settings whose clipping differs: none, highlights, shadows, both, a few levels.
CLIPPING_CASES = [
    ("kuv's defaults", lambda page: None),
    ("slope 2, highlights", lambda page: page.type_value("rgb", "a-rgb", "2")),
    ("bias -120, shadows", lambda page: page.type_value("rgb", "b-rgb", "-120")),
    ("red slope 3, blue bias -90", lambda page: (page.type_value("r", "a-r", "3"), page.type_value("b", "b-b", "-90"))),
    ("a procedure of few levels", lambda page: Select(page.element("procedure")).select_by_value("POSTER")),
]


def check_clipping(page, kuv, folder):
    page.scale("full")
    for number, (name, act) in enumerate(CLIPPING_CASES):
        page.reset()
        act(page)
        line, (width, height, pixels) = drawn(page)
        expected = run_kuv(kuv, folder, line, "clip%d" % number)
        if pixels != expected:
            raise Failure("%s: the canvas is not kuv's bytes with the marks off" % name)
        if number % 2:
            page.element("show-clipping").click()
        else:
            focus_picture(page)
            press(page, "c")
        wait_for("the marks of " + name, lambda: marks_of(page)[1])
        marks, _ = marks_of(page)
        want = expected_marks(expected)
        if marks != want:
            wrong = sum(1 for at in range(0, len(want), 4) if marks[at:at + 4] != want[at:at + 4])
            raise Failure("%s: %d of %d pixels marked otherwise than kuv's clipped ones" % (name, wrong, width * height))
        if page.after_pixels()[2] != expected:
            raise Failure("%s: the marks changed the after canvas" % name)
        if not page.element("clipping-legend").is_displayed():
            raise Failure("%s: no legend beside the marks" % name)
        print("clipping marks are kuv's clipped pixels:", line, sum(want[3::4]) // 255, "marked")
        if number == 3:
            page.shoot("clipping-one-to-one")
        page.element("show-clipping").click()
        if marks_of(page)[1] or page.element("clipping-legend").is_displayed():
            raise Failure("%s: the marks stay after Clipping is turned off" % name)
    page.element("show-clipping").click()
    check_marks_lie_on_after(page)
    page.wait_drawn()
    page.shoot("clipping-fit")
    check_clipping_reduced(page)
    page.element("show-before").click()
    if marks_of(page)[1]:
        raise Failure("the marks lie on the picture before")
    page.element("show-before").click()
    page.element("show-clipping").click()


def check_marks_lie_on_after(page):
    """In every layout and zoom the marks cover the after canvas exactly, also once panned, and
    mark its clipped pixels, the reduced ones below 100 %."""
    for scale in ("scale-full", "zoom-200", "zoom-400", "zoom-25", "scale-fit"):
        page.element(scale).click()
        for layout in ("side", "after", "divider"):
            page.element("layout-" + layout).click()
            page.wait_drawn()
            page.js("""for (const id of ['viewport', 'after-side']) {
                         document.getElementById(id).scrollTo(40, 30);
                       }""")
            boxes = lambda: page.js("""
                return ['after', 'clip-marks'].map((id) => {
                  const box = document.getElementById(id).getBoundingClientRect();
                  return [box.left, box.top, box.width, box.height].map(Math.round);
                });""")
            try:
                # A size the layout changes reaches the marks with the browser's next frame.
                wait_for("the marks on the after canvas", lambda: boxes()[0] == boxes()[1] and marks_of(page)[1], 5)
            except Failure:
                raise Failure("at %s, %s the marks lie at %r, the after canvas at %r" % (scale, layout, boxes()[1], boxes()[0]))
            if marks_of(page)[0] != expected_marks(page.after_pixels()[2]):
                raise Failure("at %s, %s the marks are not the clipped pixels of the after canvas" % (scale, layout))
            if (scale, layout) in (("scale-full", "side"), ("zoom-400", "divider")):
                page.shoot("clipping-" + scale + "-" + layout)


def check_clipping_reduced(page):
    """In a window too small for the picture, the marks are those of the reduced copy shown,
    and the legend says so."""
    page.browser.set_window_size(640, 600)
    try:
        page.reset()
        page.type_value("rgb", "a-rgb", "1.6")
        page.wait_drawn()
        wait_for("the reduced copy's marks", lambda: marks_of(page)[1] and page.js(
            "return document.getElementById('clip-marks').width === document.getElementById('after').width"))
        width, height, pixels = page.after_pixels()
        if width >= 640 or not page.element("clipping-reduced").is_displayed():
            raise Failure("the fit view in a small window: %d x %d, legend %r" % (
                width, height, page.element("clipping-legend").text))
        if marks_of(page)[0] != expected_marks(pixels):
            raise Failure("the marks of the reduced copy are not its clipped pixels")
        page.shoot("clipping-reduced")
    finally:
        page.browser.set_window_size(1366, 768)
    page.reset()


def check_clipping_in_a_band(page, arguments):
    """A picture too large to send whole: at 1:1, panned, the marks of the band around the
    window are the clipped pixels of kuv's output there."""
    with open(os.path.join(arguments.samples, "chart.q0"), "rb") as chart:
        rows = [chart.read(640 * 3) for _ in range(400)]
    across, down = 4, 4
    width, height = 640 * across, 400 * down
    folder = samples_in(arguments.samples, "kuv-studio-undo-large-")
    studio = None
    try:
        with open(os.path.join(folder, "tiled.q0"), "wb") as image:
            image.write(b"".join(row * across for _ in range(down) for row in rows))
        with open(os.path.join(folder, "tiled.ipr"), "wb") as header:
            header.write(b"%d %d\r\n" % (width, height))
        studio, address, _, _ = start_studio(arguments.studio, folder, picture="tiled")
        page.browser.get(address)
        page.wait_drawn()
        page.scale("full")
        page.type_value("rgb", "a-rgb", "1.3")
        page.js("document.getElementById('viewport').scrollTo(1500, 1000)")
        page.wait_drawn()
        page.element("show-clipping").click()
        image = page.js("return kuvStudio.image()")
        if image["height"] >= height:
            raise Failure("the whole picture was sent at 1:1: %r" % image)
        left, top, across_shown, down_shown = page.js("""
            const viewport = document.getElementById('viewport');
            return [viewport.scrollLeft, viewport.scrollTop, viewport.clientWidth, viewport.clientHeight];""")
        wait_for("the band's marks", lambda: marks_of(page)[1])
        marks, _ = marks_of(page, [left, top, across_shown, down_shown])
        written = run_kuv(arguments.kuv, folder, page.command_line(), "tiled-out")
        shown = b"".join(written[((top + row) * width + left) * 3:((top + row) * width + left + across_shown) * 3]
                         for row in range(down_shown))
        if marks != expected_marks(shown):
            raise Failure("the marks of the band %r are not kuv's clipped pixels there" % image)
        page.shoot("clipping-band")
        print("a band's marks are kuv's clipped pixels:", image["top"], image["height"], "rows")
    finally:
        close_all(None, studio, folder)


# The names the page's own controls must have, beside whatever each other control is named.
NAMED = ["Undo", "Redo", "Clipping", "Reset all", "Export PNG", "Apply to all", "Pictures"]
PANES = ["Zoom", "Pixel readout", "Looks", "Settings", "Command line"]


def check_keyboard_access(page):
    """Tab reaches every control of the page, with all groups open and a point pinned, and each
    control and pane has an accessible name."""
    page.reset()
    page.js("for (const details of document.querySelectorAll('#groups details')) details.open = true;")
    focus_picture(page)
    press(page, "p")  # a pin in the middle of the picture, so that the readout shows its controls
    wait_for("the pinned point read", lambda: page.js(
        "return kuvReadout.settled() && document.querySelectorAll('#readout-rows button').length"))
    # Each control by a key that outlives a part of the page made anew (the readout's rows).
    key_of = """const key = (e) => e.id || [e.tagName, e.getAttribute('aria-label') || e.textContent.trim()].join(' ');"""
    controls = page.js(key_of + """
        return [...document.querySelectorAll(
            'button, input, select, textarea, summary, a[href], [tabindex]:not([tabindex="-1"])')]
          .filter((e) => !e.disabled && e.getClientRects().length > 0 &&
                         getComputedStyle(e).visibility !== 'hidden').map(key);""")
    page.element(controls[0]).click()  # the walk starts at the first control
    heard = []  # (the control's key, its accessible name) in the Tab order
    for _ in range(len(controls) + 5):
        focused = page.browser.switch_to.active_element
        key = page.js(key_of + "return document.activeElement === document.body ? '' : key(document.activeElement);")
        if not key or key in [reached for reached, _ in heard]:  # round to the start again
            break
        heard.append((key, focused.accessible_name))
        press(page, Keys.TAB)
    reached = [key for key, _ in heard]
    missing = [control for control in controls if control not in reached]
    if missing:
        raise Failure("not reached by Tab: %s" % missing)
    names = [name for _, name in heard]
    unnamed = [key for key, name in heard if not name.strip()]
    if unnamed:
        raise Failure("no accessible name: %s" % unnamed)
    glued = [name for name in names if re.search(r"[a-z]-[a-z]{1,2}( |$)", name)]
    if glued:
        raise Failure("a word read glued to an option: %s" % glued)
    twice = sorted({name for name in names if names.count(name) > 1})
    if twice:
        raise Failure("controls that one name cannot tell apart: %s" % twice)
    for name in NAMED:
        if name not in names:
            raise Failure("no control named %r among %s" % (name, sorted(names)))
    panes = page.browser.find_elements(By.CSS_SELECTOR, "section, aside, canvas, [role], [aria-label]")
    unnamed = [pane.get_attribute("id") or pane.tag_name for pane in panes
               if pane.is_displayed() and pane.get_attribute("aria-hidden") != "true"
               and not pane.accessible_name.strip()]
    if unnamed:
        raise Failure("panes without an accessible name: %s" % unnamed)
    named = [pane.accessible_name for pane in panes if pane.is_displayed()]
    for name in PANES:
        if name not in named:
            raise Failure("no pane named %r among %s" % (name, sorted(set(named))))
    print("Tab reaches", len(reached), "controls, each named:", " | ".join(names))
    check_pictures_pane_named(page)


def check_pictures_pane_named(page):
    """The folder's pictures, opened by their button: a pane named Pictures, each of its
    controls named."""
    page.element("show-pictures").click()
    pane = page.element("pictures")
    wait_for("the pictures listed", lambda: pane.is_displayed() and pane.find_elements(By.CSS_SELECTOR, "li"))
    if pane.accessible_name != "Pictures":
        raise Failure("the pictures' pane is named %r" % pane.accessible_name)
    controls = pane.find_elements(By.CSS_SELECTOR, "button, input, select")
    unnamed = [control.get_attribute("outerHTML")[:80] for control in controls
               if control.is_displayed() and not control.accessible_name.strip()]
    if unnamed:
        raise Failure("controls of the pictures' pane without a name: %s" % unnamed)
    page.element("show-pictures").click()


def run(arguments):
    return run_on_samples(arguments, "kuv-studio-undo-", [
        lambda page, folder: check_undo_redo(page),
        lambda page, folder: check_clipping(page, arguments.kuv, folder),
        lambda page, folder: check_keyboard_access(page),
        lambda page, folder: check_clipping_in_a_band(page, arguments),
    ])


def main():
    sys.exit(run(test_arguments()))


if __name__ == "__main__":
    main()
