#!/usr/bin/env python3
"""KUV Studio's curves you draw, in a real browser: for a table of curves drawn with the pointer
and the keyboard (straight, a steep S, one clipped at both ends with slope and gamma on top, the
H, S and V curves), the page names the drawn table on its command line, saves it as a .tbl file
(asking before it replaces another), and kuv run with that command line, reading the saved
file, writes exactly the canvas bytes at 1:1. Names Apply would refuse are refused, and nothing
is applied while a drawn curve is not saved; Undo and Redo take the drawn curve out and back.

Usage: studio_curves_browser_test.py --studio KUV_STUDIO --kuv KUV --samples DIR --screenshots DIR
"""

import json
import os
import shlex
import shutil
import sys
import tempfile

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.keys import Keys

from studio_browser_test import (Failure, Page, close_all, run_kuv, start_browser, start_studio,
                                 test_arguments, wait_for)


def choose(page, channel):
    page.element("curve-" + channel).click()


def click_level(page, level_in, level_out):
    """A click on the plot where it shows input `level_in` and output `level_out`."""
    canvas = page.element("curve-canvas")
    page.js("arguments[0].scrollIntoView({block: 'center'})", canvas)
    # Offsets from the canvas's centre; one CSS pixel a level.
    ActionChains(page.browser).move_to_element_with_offset(
        canvas, level_in - 128, 128 - level_out).click().perform()


def press(page, *keys):
    """Keys to the focused element: the point's handle, made anew as it moves."""
    for key in keys:
        page.browser.switch_to.active_element.send_keys(key)


def focus_point(page, index):
    page.js("document.querySelector('#curve-pad [data-index=\"%d\"]').focus()" % index)


def drawn(page):
    return json.loads(page.js("return JSON.stringify(kuvCurves.inUseNow())"))


def steep_s(page):
    choose(page, "r")
    click_level(page, 64, 16)
    click_level(page, 192, 240)
    choose(page, "g")
    click_level(page, 64, 16)
    click_level(page, 192, 240)
    choose(page, "b")
    page.element("curve-add").click()  # (128, 128) on the straight line, then moved
    press(page, Keys.SHIFT + Keys.ARROW_UP, Keys.SHIFT + Keys.ARROW_UP, Keys.ARROW_DOWN)


def clipped(page):
    choose(page, "g")
    focus_point(page, 0)
    press(page, *[Keys.SHIFT + Keys.ARROW_RIGHT] * 4)
    focus_point(page, 1)
    press(page, *[Keys.SHIFT + Keys.ARROW_LEFT] * 4)
    page.type_value("rgb", "a-rgb", "1.2")
    page.type_value("g", "g-g", "1.4")


def hsv_curves(page):
    choose(page, "v")
    click_level(page, 128, 90)
    choose(page, "s")
    click_level(page, 100, 160)
    choose(page, "h")
    page.element("curve-add").click()
    press(page, Keys.DELETE)  # the point added, removed again: the hue stays straight


def straight(page):
    choose(page, "r")
    page.element("curve-add").click()


# Each case: the name typed, what the person draws, the curves then drawn, the option.
CASES = [
    ("straight", straight, {"r": [[0, 0], [128, 128], [255, 255]]}, "t"),
    ("steep", steep_s, {"r": [[0, 0], [64, 16], [192, 240], [255, 255]],
                        "g": [[0, 0], [64, 16], [192, 240], [255, 255]],
                        "b": [[0, 0], [128, 147], [255, 255]]}, "t"),
    ("clipped", clipped, {"g": [[40, 0], [215, 255]]}, "t"),
    ("hsvlook", hsv_curves, {"v": [[0, 0], [128, 90], [255, 255]],
                             "s": [[0, 0], [100, 160], [255, 255]],
                             "h": [[0, 0], [255, 255]]}, "u"),
]


def name_curve(page, name):
    field = page.element("curve-name")
    field.clear()
    field.send_keys(name + Keys.TAB)


def state_text(page):
    return page.element("curve-state").text


def check_curves(page, kuv, folder):
    page.scale("full")
    for number, (name, act, expected, option) in enumerate(CASES):
        page.reset()
        choose(page, "r" if option == "t" else "v")
        name_curve(page, name)
        act(page)
        page.wait_drawn()
        curves = drawn(page)
        for channel, points in expected.items():
            if curves[option][channel] != points:
                raise Failure("%s: %s drawn as %r, not %r" % (name, channel, curves[option][channel], points))
        word = "-" + option + name
        if word not in shlex.split(page.command_line()):
            raise Failure("%s: %s not in the command line %r" % (name, word, page.command_line()))
        if not state_text(page).startswith("Not saved yet"):
            raise Failure("%s: before the save the editor says %r" % (name, state_text(page)))
        if number == 1:
            page.shoot("curves-drawn")
        page.element("curve-save").click()
        wait_for(name + " saved", lambda: "holds this curve" in state_text(page)
                 or state_text(page).startswith("Not saved: "))
        if not state_text(page).startswith(name + ".tbl holds this curve: " + word + " reads it"):
            raise Failure("%s: after the save the editor says %r" % (name, state_text(page)))
        page.wait_drawn()
        listed = page.js("return [...document.getElementById('l-%s').options].map((o) => o.value)" % option)
        if name not in listed:
            raise Failure("%s: the -%s list does not offer the saved table: %r" % (name, option, listed))
        width, height, pixels = page.after_pixels()
        expected_bytes = run_kuv(kuv, folder, page.command_line(), "curve%d" % number)
        if (width, height) != (640, 400) or pixels != expected_bytes:
            differing = sum(1 for a, b in zip(pixels, expected_bytes) if a != b)
            raise Failure("%s: the canvas (%d x %d) differs from kuv's output in %d bytes"
                          % (name, width, height, differing + abs(len(pixels) - len(expected_bytes))))
        print("same pixels as kuv reading the saved table:", page.command_line())
        if number == 2:
            page.shoot("curves-saved")
        if number == 3:
            choose(page, "v")
            page.shoot("curves-hsv")
    page.scale("fit")


def check_replace(page, folder):
    """Another table of the name is replaced only after Replace; Keep them keeps it."""
    page.reset()
    choose(page, "r")
    name_curve(page, "steep")
    click_level(page, 128, 60)
    page.wait_drawn()
    before = open(os.path.join(folder, "steep.tbl"), "rb").read()
    page.element("curve-save").click()
    wait_for("the question to replace", lambda: page.element("apply-confirm").is_displayed())
    if "steep.tbl" not in page.element("apply-confirm-text").text:
        raise Failure("the question names %r" % page.element("apply-confirm-text").text)
    page.shoot("curves-replace")
    page.element("apply-keep").click()
    wait_for("the file kept", lambda: "is kept" in state_text(page))
    if open(os.path.join(folder, "steep.tbl"), "rb").read() != before:
        raise Failure("Keep them changed steep.tbl")
    page.element("curve-save").click()
    wait_for("the question to replace", lambda: page.element("apply-confirm").is_displayed())
    page.element("apply-replace").click()
    wait_for("the replacement", lambda: "holds this curve" in state_text(page))
    page.wait_drawn()
    if open(os.path.join(folder, "steep.tbl"), "rb").read() == before:
        raise Failure("Replace kept the old steep.tbl")


def check_undo_redo(page):
    """Undo takes a drawn curve out of the look, Redo brings the same curve back."""
    page.reset()
    choose(page, "r")
    name_curve(page, "undone")
    click_level(page, 100, 150)
    page.wait_drawn()
    line, drawn_pixels = page.command_line(), page.after_pixels()
    page.element("undo").click()
    page.wait_drawn()
    if "-tundone" in shlex.split(page.command_line()):
        raise Failure("Undo kept the drawn curve: " + page.command_line())
    page.element("redo").click()
    page.wait_drawn()
    if page.command_line() != line or page.after_pixels() != drawn_pixels:
        raise Failure("Redo gave %r, not the drawn curve's %r" % (page.command_line(), line))
    if not state_text(page).startswith("Not saved yet"):
        raise Failure("after Redo the editor says %r" % state_text(page))
    page.reset()


def check_refusals(page, folder):
    """Names Apply would refuse are refused for a curve too; nothing is applied while the drawn
    curve is not saved."""
    page.reset()
    choose(page, "r")
    click_level(page, 100, 150)
    page.wait_drawn()
    entries = sorted(os.listdir(folder))
    for name, refusal in [("-x", "not beginning with - or ."), (".hidden", "not beginning with - or ."),
                          ("KUV.PRC", "as a .tbl file"), ("warm.dat", "as a .tbl file")]:
        name_curve(page, name)
        page.wait_settled()
        page.element("curve-save").click()
        wait_for("the refusal of " + name, lambda: refusal in state_text(page))
        print("refused:", name, "->", state_text(page))
    page.shoot("curves-refused")
    name_curve(page, "unsaved")
    page.wait_drawn()
    for button, where in [("apply", "action-result"), ("export-png", "action-result"),
                          ("batch-start", "batch-counts")]:
        page.js("document.getElementById(arguments[0]).textContent = ''", where)
        page.element(button).click()
        wait_for(button + " refused", lambda: "save the curve first" in page.element(where).text)
    if sorted(os.listdir(folder)) != entries:
        raise Failure("a refused save or apply wrote a file: %r" % sorted(set(os.listdir(folder)) ^ set(entries)))
    page.reset()


def run(arguments):
    folder = tempfile.mkdtemp(prefix="kuv-studio-curves-")
    studio = browser = None
    # Only this run's screenshots: an old failure's would tell of a failure that is gone.
    if os.path.isdir(arguments.screenshots):
        for name in os.listdir(arguments.screenshots):
            if name.startswith("curves-") and name.endswith(".png"):
                os.remove(os.path.join(arguments.screenshots, name))
    try:
        for name in os.listdir(arguments.samples):
            shutil.copy(os.path.join(arguments.samples, name), folder)
        studio, address, _, _ = start_studio(arguments.studio, folder)
        browser = start_browser(folder)
        page = Page(browser, arguments.screenshots)
        browser.get(address)
        page.wait_drawn()
        check_curves(page, arguments.kuv, folder)
        check_replace(page, folder)
        check_undo_redo(page)
        check_refusals(page, folder)
        print("screenshots in", arguments.screenshots)
        return 0
    except Exception as failure:  # a Failure, or the browser's own exceptions
        print("FAIL:", type(failure).__name__, failure)
        if browser:
            page.shoot("curves-failure")
            print("drawn:", page.js("return JSON.stringify(kuvCurves.inUseNow())"))
            print("status:", page.element("status").text, "| editor:", page.element("curve-state").text)
            for entry in browser.get_log("browser"):
                print("browser:", entry.get("message"))
        return 1
    finally:
        close_all(browser, studio, folder)


def main():
    sys.exit(run(test_arguments()))


if __name__ == "__main__":
    main()
