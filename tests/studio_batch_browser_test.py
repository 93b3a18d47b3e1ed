#!/usr/bin/env python3
"""KUV Studio's pictures out in a real browser: Export PNG and Apply to a .png give the bytes kuv
writes (decoded by q0png), Apply to all writes each picture as kuv does (both for the browser
test's table of settings, every option kind), with a progress bar,
counts, each failure with kuv's message and the same runs as a shell loop, and a Stop leaves
only whole pictures. Screenshots of each state go into SCREENSHOTS/batch/.

Usage: studio_batch_browser_test.py --studio KUV_STUDIO --kuv KUV --q0png Q0PNG --samples DIR
       --screenshots DIR
"""

import argparse
import os
import shlex
import shutil
import subprocess
import sys
import tempfile

from studio_browser_test import (CASES, Failure, Page, WAIT_SECONDS, clean_environment,
                                 run_kuv, start_browser, start_studio, wait_for)
from selenium.webdriver.support.ui import Select


def tool_path(arguments):
    """A PATH on which the shell finds the built kuv and q0png by their names."""
    folder = tempfile.mkdtemp(prefix="kuv-studio-tools-")
    for name, program in (("kuv", arguments.kuv), ("q0png", arguments.q0png)):
        os.symlink(program, os.path.join(folder, name))
    return folder


def decoded(q0png, folder, png):
    """The Q0 bytes of a PNG, as q0png -r makes them."""
    subprocess.run([q0png, "-r", png, "decoded"], cwd=folder, capture_output=True, check=True,
                   env=clean_environment(), timeout=WAIT_SECONDS)
    with open(os.path.join(folder, "decoded.q0"), "rb") as image:
        return image.read()


def shell(line, folder, tools):
    """Runs a line the page shows in a POSIX shell that finds kuv and q0png."""
    environment = dict(clean_environment(), PATH=tools + ":/usr/bin:/bin")
    return subprocess.run(["/bin/sh", "-c", line], cwd=folder, capture_output=True,
                          env=environment, timeout=WAIT_SECONDS * 4)


def result_text(page):
    return page.element("action-result").text


def check_export_png(page, arguments, folder, tools):
    """Export PNG writes the after picture, whose decoded bytes are kuv's."""
    page.reset()
    Select(page.element("procedure")).select_by_value("WARM")
    page.type_value("v", "g-v", "1.2")
    page.wait_drawn()
    field = page.element("png-output")
    field.clear()
    field.send_keys("after.png")
    page.js("document.getElementById('action-result').textContent = ''")
    page.element("export-png").click()
    wait_for("Export PNG to answer", lambda: "after.png" in result_text(page))
    expected = run_kuv(arguments.kuv, folder, page.command_line(), "kuv-after")
    if decoded(arguments.q0png, folder, "after.png") != expected:
        raise Failure("the exported PNG is not kuv's bytes for " + page.command_line())
    shoot_top(page, "export-png")
    # Again: the PNG there goes only on the person's word.
    page.element("export-png").click()
    wait_for("the question before replacing", lambda: page.element("apply-confirm").is_displayed())
    page.element("apply-replace").click()
    wait_for("the replacing export", lambda: not page.element("apply-confirm").is_displayed())
    print("Export PNG:", result_text(page).replace("\n", " | "))


def check_apply_png(page, arguments, folder, tools):
    """Apply to a .png name writes a PNG of kuv's bytes, and its command line writes the same."""
    output = page.element("apply-output")
    output.clear()
    output.send_keys("applied.png")
    wait_for("the PNG in the command line", lambda: page.command_line().endswith(" applied.png"))
    line = page.command_line()
    page.js("document.getElementById('action-result').textContent = ''")
    page.element("apply").click()
    wait_for("Apply to answer", lambda: "applied.png" in result_text(page))
    applied = decoded(arguments.q0png, folder, "applied.png")
    words = shlex.split(line.split(" && ")[0])
    if applied != run_kuv(arguments.kuv, folder, " ".join(shlex.quote(w) for w in words), "kuv-applied"):
        raise Failure("Apply to applied.png wrote other pixels than kuv")
    copy = os.path.join(folder, "by-hand")
    os.makedirs(copy)
    for name in ("chart.q0", "chart.ipr", "KUV.PRC", "warm.tbl"):
        shutil.copy(os.path.join(folder, name), copy)
    ran = shell(line, copy, tools)
    if ran.returncode != 0 or decoded(arguments.q0png, copy, "applied.png") != applied:
        raise Failure("the command line %r does not write that PNG: %r" % (line, ran.stdout))
    shoot_top(page, "apply-png")
    print("Apply to a PNG:", line)


def make_pictures(arguments, folder):
    """Beside the chart: another picture, one that ends early and a PNG that kuv can't read."""
    with open(os.path.join(folder, "chart.q0"), "rb") as chart:
        pixels = chart.read()
    with open(os.path.join(folder, "noise.q0"), "wb") as noise:
        noise.write(bytes(reversed(pixels)))
    shutil.copy(os.path.join(folder, "chart.ipr"), os.path.join(folder, "noise.ipr"))
    with open(os.path.join(folder, "short.q0"), "wb") as short:
        short.write(pixels[:1000])
    shutil.copy(os.path.join(folder, "chart.ipr"), os.path.join(folder, "short.ipr"))
    subprocess.run([arguments.q0png, "chart", "snap.png"], cwd=folder, capture_output=True,
                   check=True, env=clean_environment(), timeout=WAIT_SECONDS)


def start_batch(page, folder_name):
    field = page.element("batch-folder")
    field.clear()
    field.send_keys(folder_name)
    page.element("batch-start").click()


def set_output(page, name):
    """The output word of Apply, which the command line ends with."""
    page.element("apply-output").clear()
    page.element("apply-output").send_keys(name)
    wait_for("the output in the command line", lambda: page.command_line().endswith(" " + name))


def shoot_top(page, name):
    """A screenshot with the command line and the answer in view."""
    page.js("document.getElementById('command').scrollTop = 0")
    page.shoot(name)


def shoot_report(page, name):
    """A screenshot with the counts, the pictures not written and the shell lines in view."""
    page.js("document.getElementById('action-result').textContent = ''")
    page.js("document.getElementById('batch-form').scrollIntoView({block: 'start'})")
    page.shoot(name)


def counts(page):
    return page.element("batch-counts").text


def check_apply_to_all(page, arguments, folder, tools):
    """Every picture as kuv writes it; the failure with kuv's message, the PNG skipped; the shell
    loop shown writes the same files."""
    page.reset()
    set_output(page, "out")
    page.type_value("rgb", "a-rgb", "1.1")
    page.type_value("z", "z", "5")
    page.wait_drawn()
    start_batch(page, "batch")
    wait_for("Apply to all to finish", lambda: counts(page).endswith("; finished"))
    if counts(page) != "4 of 4 pictures: 2 done, 1 skipped, 1 failed; finished":
        raise Failure("the counts: %r" % counts(page))
    if page.js("return document.getElementById('batch-progress').value") != 1:
        raise Failure("the progress bar is not full at the end")
    words = shlex.split(page.command_line())[1:-2]
    for name in ("chart.q0", "noise.q0"):
        expected = subprocess.run([arguments.kuv, *words, name, "kuv-" + name], cwd=folder,
                                  capture_output=True, env=clean_environment(), timeout=WAIT_SECONDS)
        with open(os.path.join(folder, "batch", name), "rb") as written, \
                open(os.path.join(folder, "kuv-" + name), "rb") as own:
            if expected.returncode != 0 or written.read() != own.read():
                raise Failure("Apply to all wrote other bytes than kuv for " + name)
    failed = subprocess.run([arguments.kuv, *words, "short.q0", "kuv-short"], cwd=folder,
                            capture_output=True, env=clean_environment(), timeout=WAIT_SECONDS)
    message = failed.stdout.decode().split("\r")[-2].strip("\n\x07")
    outcomes = [item.text for item in page.browser.find_elements("css selector", "#batch-outcomes li")]
    if outcomes != ["short.q0 failed:" + message,
                    "snap.png skipped: kuv reads Q0 pictures: convert it first (q0png -r snap.png ...)"]:
        raise Failure("the pictures not written: %r (kuv: %r)" % (outcomes, message))
    loop = page.element("batch-loop").text
    parallel = page.element("batch-parallel").text
    by_hand = os.path.join(folder, "loop")
    os.makedirs(by_hand)
    for name in ("chart.q0", "chart.ipr", "noise.q0", "noise.ipr", "KUV.PRC"):
        shutil.copy(os.path.join(folder, name), by_hand)
    ran = shell(loop, by_hand, tools)
    for name in ("chart.q0", "noise.q0"):
        with open(os.path.join(folder, "batch", name), "rb") as written, \
                open(os.path.join(by_hand, "batch", name), "rb") as looped:
            if written.read() != looped.read():
                raise Failure("the shell loop %r writes other bytes: %r" % (loop, ran.stdout))
    if shutil.which("parallel"):
        shutil.rmtree(os.path.join(by_hand, "batch"))
        shell(parallel, by_hand, tools)
        for name in ("chart.q0", "noise.q0"):
            with open(os.path.join(folder, "batch", name), "rb") as written, \
                    open(os.path.join(by_hand, "batch", name), "rb") as parallel_run:
                if written.read() != parallel_run.read():
                    raise Failure("the parallel line %r writes other bytes" % parallel)
    shoot_report(page, "apply-to-all")
    print("Apply to all:", counts(page), "|", loop, "|", parallel)
    # Only the pictures whose names match.
    page.element("batch-only").send_keys("NOISE*")
    start_batch(page, "only")
    wait_for("Apply to all of one picture", lambda: counts(page).endswith("; finished"))
    if counts(page) != "1 of 1 picture: 1 done, 0 skipped, 0 failed; finished" or \
            sorted(os.listdir(os.path.join(folder, "only"))) != ["noise.ipr", "noise.q0"] or \
            not page.element("batch-loop").text.startswith("mkdir -p only/ && for image in noise.q0; "):
        raise Failure("Apply to all of NOISE*: %r, %r" % (counts(page), os.listdir(os.path.join(folder, "only"))))
    page.element("batch-only").clear()


def kuv_bytes(arguments, folder, words, name, output):
    """What kuv writes for `name` with `words`, as `output` (a name below `folder`)."""
    ran = subprocess.run([arguments.kuv, *words, name, output], cwd=folder, capture_output=True,
                         env=clean_environment(), timeout=WAIT_SECONDS)
    if ran.returncode != 0:
        raise Failure("kuv %r %s ended with %d" % (words, name, ran.returncode))
    with open(os.path.join(folder, output), "rb") as image:
        return image.read()


def check_every_kind(page, arguments, folder):
    """For settings of every option kind, the PNG that Export PNG writes and each picture that
    Apply to all writes are kuv's bytes for the command line shown."""
    os.makedirs(os.path.join(folder, "refs"))
    for number, (name, act, _) in enumerate(CASES):
        page.reset()
        act(page)
        page.wait_drawn()
        words = shlex.split(page.command_line())[1:-2]
        start_batch(page, "kinds%d" % number)
        field = page.element("png-output")
        field.clear()
        field.send_keys("kinds%d.png" % number)
        wait_for("Apply to all to finish", lambda: counts(page).endswith("; finished"))
        page.js("document.getElementById('action-result').textContent = ''")
        page.element("export-png").click()
        wait_for("Export PNG to answer", lambda: "kinds%d.png" % number in result_text(page))
        for picture in ("chart.q0", "noise.q0"):
            expected = kuv_bytes(arguments, folder, words, picture, "refs/%d-%s" % (number, picture))
            with open(os.path.join(folder, "kinds%d" % number, picture), "rb") as written:
                if written.read() != expected:
                    raise Failure("%s: Apply to all wrote other bytes than kuv for %s" % (name, picture))
            if picture == "chart.q0" and decoded(arguments.q0png, folder, "kinds%d.png" % number) != expected:
                raise Failure("%s: the exported PNG is not kuv's bytes" % name)
        print("same bytes as kuv, Apply to all and Export PNG:", page.command_line())


def check_stop(page, arguments, folder):
    """A Stop while the job runs: it ends as stopped, each picture written is whole (with its
    header) and nothing else is left in the folder."""
    # Only pictures kuv writes whole, each with its header, and copies of the chart.
    for name in os.listdir(folder):
        if name.startswith(("kuv-", "decoded.", "short.", "noise.")):
            os.remove(os.path.join(folder, name))
    for number in range(600):
        for extension in (".q0", ".ipr"):
            os.link(os.path.join(folder, "chart" + extension),
                    os.path.join(folder, "many%03d%s" % (number, extension)))
    page.reset()
    set_output(page, "out")
    page.type_value("z", "z", "5")
    page.tick("z", "f")
    page.wait_drawn()
    start_batch(page, "stopped")
    wait_for("the job to begin", lambda: page.element("batch-stop").is_displayed() and
             page.js("return document.getElementById('batch-progress').value") > 0)
    shoot_report(page, "apply-to-all-running")
    wide = page.js("const part = document.getElementById('command');"
                   " return [part.scrollWidth, part.clientWidth];")
    if wide[0] > wide[1]:
        raise Failure("a running job widens the command line's part: %r" % wide)
    page.element("batch-stop").click()
    wait_for("the job to stop", lambda: "; stopped" in counts(page))
    shown = counts(page)
    seen, total = (int(word) for word in shown.split(" pictures")[0].split(" of "))
    done = int(shown.split(": ")[1].split(" done")[0])
    if seen == total:
        raise Failure("the job ended before the stop: " + shown)
    written = sorted(os.listdir(os.path.join(folder, "stopped")))
    images = [name for name in written if name.endswith(".q0")]
    headers = [name for name in written if name.endswith(".ipr")]
    if len(images) != done or len(headers) != done or len(written) != 2 * done:
        raise Failure("after a stop with %d done the folder holds %r" % (done, written))
    expected = run_kuv(arguments.kuv, folder, page.command_line(), "kuv-stopped")
    for name in images:
        with open(os.path.join(folder, "stopped", name), "rb") as image:
            if image.read() != expected:
                raise Failure("after a stop %s is not kuv's whole picture" % name)
    shoot_report(page, "apply-to-all-stopped")
    print("stopped:", shown, "with", len(images), "whole pictures")


def run(arguments):
    folder = tempfile.mkdtemp(prefix="kuv-studio-batch-")
    tools = tool_path(arguments)
    studio = browser = None
    screenshots = os.path.join(arguments.screenshots, "batch")
    shutil.rmtree(screenshots, ignore_errors=True)
    try:
        for name in os.listdir(arguments.samples):
            shutil.copy(os.path.join(arguments.samples, name), folder)
        make_pictures(arguments, folder)
        studio, address, _, _ = start_studio(arguments.studio, folder)
        browser = start_browser(folder)
        page = Page(browser, screenshots)
        browser.get(address)
        page.wait_drawn()
        check_apply_to_all(page, arguments, folder, tools)
        check_every_kind(page, arguments, folder)
        check_export_png(page, arguments, folder, tools)
        check_apply_png(page, arguments, folder, tools)
        check_stop(page, arguments, folder)
        print("screenshots in", screenshots)
        return 0
    except Exception as failure:  # a Failure, or the browser's own exceptions
        print("FAIL:", type(failure).__name__, failure)
        if browser:
            page.shoot("failure")
            for entry in browser.get_log("browser"):
                print("browser:", entry.get("message"))
        return 1
    finally:
        if browser:
            browser.quit()
        if studio:
            studio.terminate()
            studio.wait(timeout=WAIT_SECONDS)
        shutil.rmtree(folder, ignore_errors=True)
        shutil.rmtree(tools, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    for name in ("studio", "kuv", "q0png", "samples", "screenshots"):
        parser.add_argument("--" + name, required=True)
    arguments = parser.parse_args()
    for name in ("studio", "kuv", "q0png", "samples", "screenshots"):
        setattr(arguments, name, os.path.abspath(getattr(arguments, name)))
    sys.exit(run(arguments))


if __name__ == "__main__":
    main()
