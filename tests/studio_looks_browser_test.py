#!/usr/bin/env python3
"""KUV Studio's Looks and Pictures panes in headless chromium, on a copy of the samples: every
look of the contact sheet is kuv's output of its procedure reduced as the fit view reduces it, a
click or Enter takes the look (the command line holds the procedure's words), a look compared
side by side is kuv's own output beside the settings', and the picture browser draws small
pictures, filters by name, scrolls, opens another picture keeping the settings, and gives Apply
to all the pictures ticked in it.

Usage: studio_looks_browser_test.py --studio KUV_STUDIO --kuv KUV --samples DIR --screenshots DIR
"""

import base64
import os
import shlex
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from studio_browser_test import (WAIT_SECONDS, Failure, Page, clean_environment, reduced,  # noqa: E402
                                 run_kuv, start_browser, start_studio, test_arguments, wait_for)
from selenium.webdriver.common.by import By  # noqa: E402
from selenium.webdriver.common.keys import Keys  # noqa: E402

SIDE = 96  # the page asks for small pictures within 96 x 96 (the window's pixel ratio is 1)
FACTOR = 6  # 640 / 96 and 400 / 96, rounded down: a copy never stretched
NEIGHBOURHOOD = ("-f", "-z", "-o")


def canvas_pixels(page, selector):
    """The RGB bytes of the canvas `selector` names, and its size."""
    shown = page.js("""
        const canvas = document.querySelector(arguments[0]);
        const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
        let text = '';
        for (let i = 0; i < data.length; i += 4) {
          text += String.fromCharCode(data[i], data[i + 1], data[i + 2]);
        }
        return [canvas.width, canvas.height, btoa(text)];""", selector)
    return shown[0], shown[1], base64.b64decode(shown[2])


def procedures_of(folder):
    """{name: words} of the folder's KUV.PRC, in its order."""
    procedures = {}
    with open(os.path.join(folder, "KUV.PRC"), encoding="ascii") as lines:
        for line in lines:
            name, _, words = line.strip().partition(" ")
            procedures.setdefault(name, words)
    return procedures


def check_sheet(page, kuv, folder):
    """Each look on the sheet is kuv's own output of its procedure: on the reduced copy, or for
    a neighbourhood option kuv's full-size result reduced."""
    procedures = procedures_of(folder)
    with open(os.path.join(folder, "chart.q0"), "rb") as chart:
        small = reduced(chart.read(), 640, 400, FACTOR)
    with open(os.path.join(folder, "small.q0"), "wb") as image:
        image.write(small)
    with open(os.path.join(folder, "small.ipr"), "wb") as header:
        header.write(b"107 67\r\n")
    names = list(procedures)
    seen = []
    while len(seen) < len(names):
        if seen:
            if page.element("looks-next").get_attribute("disabled") is not None:
                raise Failure("the sheet's pages end after %d of %d looks" % (len(seen), len(names)))
            page.element("looks-next").click()
        wait_for("the sheet's page from look %d" % (len(seen) + 1), lambda: page.js(
            "return kuvLooks.loaded() && document.querySelector('#look-list .take').dataset.name") == names[len(seen)])
        count = page.js("return document.querySelectorAll('#look-list .take').length")
        note = page.element("looks-note").text
        if not note.startswith("looks %d–%d of %d" % (len(seen) + 1, len(seen) + count, len(names))):
            raise Failure("the sheet's page says " + note)
        for number in range(count):
            name = names[len(seen) + number]
            words = procedures[name]
            width, height, pixels = canvas_pixels(page, "#look-list li:nth-child(%d) canvas" % (number + 1))
            shown = page.js("return document.querySelectorAll('#look-list .take')[arguments[0]].dataset.name", number)
            if shown != name or (width, height) != (107, 67):
                raise Failure("look %d: %s, %d x %d" % (number, shown, width, height))
            if name == "BROKEN":  # kuv refuses it: no picture, kuv's line on hover
                title = page.js("return document.querySelectorAll('#look-list .take')[arguments[0]].title", number)
                refused = subprocess.run([kuv, "-pBROKEN", "chart", "out"], cwd=folder, capture_output=True,
                                         env=clean_environment(), timeout=WAIT_SECONDS).stdout.decode()
                if "error: Can't use -o and -z at once" not in refused or title.split("\n")[-1].strip() not in refused:
                    raise Failure("the refused look says %r where kuv says %r" % (title, refused))
                if page.js("return document.querySelectorAll('#look-list li')[arguments[0]].querySelector('.compare')", number):
                    raise Failure("a look kuv refuses can be compared")
                page.shoot("looks-refused")
                continue
            if any(word.startswith(NEIGHBOURHOOD) for word in words.split()):
                expected = reduced(run_kuv(kuv, folder, "kuv -p%s chart out" % name, "look"), 640, 400, FACTOR)
            else:
                expected = run_kuv(kuv, folder, "kuv -p%s small out" % name, "look")
            if pixels != expected:
                raise Failure("the look %s differs from kuv's output in %d bytes"
                              % (name, sum(1 for a, b in zip(pixels, expected) if a != b)))
        seen += names[len(seen):len(seen) + count]
        if len(seen) == count:
            page.shoot("looks")
    page.element("looks-previous").click()
    wait_for("the sheet's first page again", lambda: page.js(
        "return kuvLooks.loaded() && document.querySelector('#look-list .take').dataset.name") == names[0])
    note = page.element("looks-note").text
    if "reduced to 107 x 67" not in note or "full-size result" not in note:
        raise Failure("the sheet does not say how it was made: " + note)
    print("the sheet's %d looks are kuv's; drawn in %s ms" % (len(procedures), page.js("return kuvLooks.timings()")))
    return procedures


def check_take(page, kuv, folder, procedures):
    """A click, or Enter on a look, puts its settings into the controls: the command line holds
    the procedure's words, and the picture is kuv's for that line."""
    for name, key in (("WARM", None), ("POSTER", Keys.ENTER)):
        page.reset()
        button = page.browser.find_element(By.CSS_SELECTOR, "#look-list .take[data-name='%s']" % name)
        if key:
            button.send_keys(key)
        else:
            button.click()
        page.wait_drawn()
        line = page.command_line()
        words = shlex.split(line)
        if sorted(words[1:-2]) != sorted(procedures[name].split()):
            raise Failure("took %s: the command line %r is not its words %r" % (name, line, procedures[name]))
        page.scale("full")
        page.wait_drawn()
        _, _, pixels = page.after_pixels()
        if pixels != run_kuv(kuv, folder, line, "taken"):
            raise Failure("took %s: the picture is not kuv's for %r" % (name, line))
        page.scale("fit")
        print("took", name, "as", line)


def check_compare(page, kuv, folder):
    """Compared with a look, the left pane shows kuv's output of that look and the right one
    that of the settings, at 1:1 byte for byte."""
    page.reset()
    page.type_value("v", "g-v", "1.2")
    page.wait_drawn()
    page.browser.find_element(By.CSS_SELECTOR, "#look-list .compare[data-name='SEPIA']").click()
    page.wait_drawn()
    if page.element("layout-side").get_attribute("aria-pressed") != "true":
        raise Failure("comparing did not show the two panes side by side")
    page.shoot("looks-compare")
    page.scale("full")
    page.wait_drawn()
    _, _, left = canvas_pixels(page, "#before")
    _, _, right = page.after_pixels()
    if left != run_kuv(kuv, folder, "kuv -pSEPIA chart out", "left"):
        raise Failure("the left pane is not kuv's output of SEPIA")
    if right != run_kuv(kuv, folder, page.command_line(), "right") or "-gv1.2" not in page.command_line():
        raise Failure("the right pane is not kuv's output of the settings " + page.command_line())
    caption = page.js("return document.querySelector('#before-side figcaption').textContent")
    if caption != "look: SEPIA":
        raise Failure("the left pane's caption: " + caption)
    page.shoot("looks-compare-one-to-one")
    page.element("compare-end").click()
    page.wait_drawn()
    _, _, left = canvas_pixels(page, "#before")
    with open(os.path.join(folder, "chart.q0"), "rb") as chart:
        if left != chart.read():
            raise Failure("after the compare the left pane is not the picture before")
    page.scale("fit")
    page.element("layout-divider").click()


def check_pictures(page, kuv, folder):
    """The browser comes with its key, draws small pictures as they scroll into view, filters
    by name, and opens another picture keeping the settings."""
    page.reset()
    page.type_value("v", "g-v", "1.3")
    page.wait_drawn()
    for extension in (".q0", ".ipr"):  # written after the start: listed as the pane opens
        shutil.copy(os.path.join(folder, "chart" + extension), os.path.join(folder, "b-new" + extension))
    page.element("command-line").click()
    page.browser.switch_to.active_element.send_keys("o")
    wait_for("the Pictures pane", lambda: page.element("pictures").is_displayed())
    wait_for("the picture written since the start", lambda: page.js(
        "return document.querySelector('#picture-list button[data-name=\"b-new.q0\"]') !== null"))
    wait_for("the first small picture", lambda: page.js(
        "return document.querySelector('#picture-list button[data-name=\"chart.q0\"]').dataset.state") == "drawn")
    _, _, pixels = canvas_pixels(page, "#picture-list button[data-name='chart.q0'] canvas")
    with open(os.path.join(folder, "chart.q0"), "rb") as chart:
        if pixels != reduced(chart.read(), 640, 400, FACTOR):
            raise Failure("the small picture of chart.q0 is not the picture reduced: %d x %d" % canvas_pixels(page, "#picture-list button[data-name='chart.q0'] canvas")[:2])
    page.shoot("pictures-browser")
    unread = page.js("return document.querySelector('#picture-list li:last-child button').dataset.state || ''")
    page.js("document.querySelector('#picture-list li:last-child').scrollIntoView()")
    wait_for("the last picture's small picture, once scrolled to", lambda: page.js(
        "return document.querySelector('#picture-list li:last-child button').dataset.state") == "failed")
    if unread:
        raise Failure("the last picture's small picture was asked before it was in view: " + unread)
    page.element("picture-filter").send_keys("COPY")
    listed = page.js("return [...document.querySelectorAll('#picture-list button')].map((b) => b.dataset.name)")
    if listed != ["copy-one.q0"]:
        raise Failure("the filter COPY lists %r" % listed)
    page.shoot("pictures-filtered")
    # Ticked here, they are what Apply to all takes: one in this filter, one in another.
    page.browser.find_element(By.CSS_SELECTOR, "input[aria-label='Choose copy-one.q0 for Apply to all']").click()
    page.element("picture-filter").clear()
    page.element("picture-filter").send_keys("another")
    page.browser.find_element(By.CSS_SELECTOR, "input[aria-label='Choose another.q0 for Apply to all']").click()
    if page.element("pictures-chosen").text != "2 chosen for Apply to all":
        raise Failure("the chosen pictures: " + page.element("pictures-chosen").text)
    page.shoot("pictures-chosen")
    page.element("picture-filter").clear()
    page.element("picture-filter").send_keys("COPY")
    page.browser.find_element(By.CSS_SELECTOR, "#picture-list button[data-name='copy-one.q0']").click()
    # The pane closes once the studio has opened the picture, which may take longer than the
    # old picture's last render: idle alone says nothing of the opening.
    try:
        wait_for("the Pictures pane to close", lambda: not page.element("pictures").is_displayed())
    except Failure:
        raise Failure("the Pictures pane stayed over the opened picture")
    page.wait_drawn()
    line = page.command_line()
    if line != "kuv -gv1.3 copy-one.q0 out":
        raise Failure("opening another picture did not keep the settings: " + line)
    page.scale("full")
    page.wait_drawn()
    _, _, pixels = page.after_pixels()
    expected = run_kuv(kuv, folder, line, "opened")
    if pixels != expected:
        raise Failure("the opened picture is not kuv's output for " + line)
    page.scale("fit")
    page.element("batch-folder").clear()
    page.element("batch-folder").send_keys("chosen")
    page.element("batch-start").click()
    wait_for("Apply to all over the chosen pictures", lambda: page.element("batch-counts").text.endswith("; finished"))
    written = sorted(name for name in os.listdir(os.path.join(folder, "chosen")) if name.endswith(".q0"))
    if written != ["another.q0", "copy-one.q0"]:
        raise Failure("Apply to all over the chosen pictures wrote %r" % written)
    for name in written:
        with open(os.path.join(folder, "chosen", name), "rb") as image:
            if image.read() != expected:  # both are copies of the chart
                raise Failure("Apply to all wrote %s otherwise than kuv" % name)


def run(arguments):
    folder = tempfile.mkdtemp(prefix="kuv-studio-looks-")
    studio = browser = page = None
    try:
        for name in os.listdir(arguments.samples):
            shutil.copy(os.path.join(arguments.samples, name), folder)
        with open(os.path.join(folder, "KUV.PRC"), "ab") as procedures:
            procedures.write(b"BROKEN -olaplace -z5\r\n")
        for name in ("copy-one", "another"):
            for extension in (".q0", ".ipr"):
                shutil.copy(os.path.join(folder, "chart" + extension), os.path.join(folder, name + extension))
        for number in range(80):  # pictures that can't be read, enough to scroll
            open(os.path.join(folder, "z%03d.q0" % number), "wb").close()
        studio, address, _, _ = start_studio(arguments.studio, folder)
        browser = start_browser(folder)
        page = Page(browser, arguments.screenshots)
        browser.get(address)
        page.wait_drawn()
        procedures = check_sheet(page, arguments.kuv, folder)
        check_take(page, arguments.kuv, folder, procedures)
        check_compare(page, arguments.kuv, folder)
        check_pictures(page, arguments.kuv, folder)
        print("screenshots in", arguments.screenshots)
        return 0
    except Exception as failure:  # a Failure, or the browser's own exceptions
        print("FAIL:", type(failure).__name__, failure)
        if page:
            page.shoot("failure")
            print("status:", page.element("status").text)
            for entry in browser.get_log("browser"):
                print("browser:", entry.get("message"))
        return 1
    finally:
        if browser:
            browser.quit()
        if studio and studio.poll() is None:
            studio.terminate()
            studio.wait(timeout=WAIT_SECONDS)
        shutil.rmtree(folder, ignore_errors=True)


def main():
    arguments = test_arguments()
    if os.path.isdir(arguments.screenshots):
        for name in os.listdir(arguments.screenshots):
            if name.endswith(".png"):
                os.remove(os.path.join(arguments.screenshots, name))
    sys.exit(run(arguments))


if __name__ == "__main__":
    main()
