#!/usr/bin/env python3
"""kuv-studio.exe under Wine in Linux's headless chromium, on a copy of the samples: the canvas
at 1:1 against the bytes kuv.exe writes for the command line shown, Save and Apply, a wrong
token and a foreign Host refused, and names typed in the page under code pages 1252 and 932
(Wine takes the ANSI code page from LANG): a name the code page holds is the file of that name,
one it lacks names no file and is shown as the code page shows it.

Usage: studio_windows_browser_test.py --wine WINE --studio KUV_STUDIO_EXE --kuv KUV_EXE
           --samples DIR --screenshots DIR [--locales DIR]
"""

import argparse
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import urllib.error
import urllib.request

from studio_browser_test import (Failure, Page, check_apply, check_fidelity, check_save,
                                 check_wrong_token, start_browser, start_studio, wait_for,
                                 WAIT_SECONDS)
from selenium.webdriver.common.by import By

# Each code page: the LANG that gives it, names it holds (as typed, and as the Linux file Wine
# makes of it), and a name it lacks with the "?" form kuv.exe shows.
CODE_PAGES = [
    ("1252", "C.UTF-8", "caf\u00e9", "\u0142od\u017a", "?od?"),
    ("932", "ja_JP.UTF-8", "\u8868\u793a", "m\u00fcde", "m?de"),
]


def wrapper(folder, name, wine, program):
    """A script that runs `program` under Wine: the helpers of the Linux test start programs by
    one path."""
    path = os.path.join(folder, name)
    with open(path, "w") as script:
        script.write('#!/bin/sh\nexec "%s" "%s" "$@"\n' % (wine, program))
    os.chmod(path, 0o755)
    return path


def environment_for(lang, locales):
    environment = {key: value for key, value in os.environ.items()
                   if key not in ("KUVPATH", "LC_ALL", "LC_CTYPE")}
    environment.update(PATH="/usr/bin:/bin", LANG=lang, WINEDEBUG="-all")
    if locales:
        environment["LOCPATH"] = locales
    return environment


def state(port, token):
    request = urllib.request.Request(f"http://127.0.0.1:{port}/api/state", headers={"X-Kuv-Token": token})
    with urllib.request.urlopen(request, timeout=WAIT_SECONDS) as answer:
        return json.loads(answer.read())


def post(port, token, path, body):
    origin = f"http://127.0.0.1:{port}"
    request = urllib.request.Request(
        origin + path, method="POST", data=json.dumps(body).encode(),
        headers={"Content-Type": "application/json", "X-Kuv-Token": token, "Origin": origin})
    try:
        with urllib.request.urlopen(request, timeout=WAIT_SECONDS) as answer:
            return json.loads(answer.read())
    except urllib.error.HTTPError as error:
        return json.loads(error.read())


def apply_as(page, name, shown):
    """Applies the settings to the output `name` typed in the page, which the command line
    shows as `shown`; the answer shown."""
    page.js("document.getElementById('action-result').textContent = ''")
    output = page.element("apply-output")
    output.clear()
    output.send_keys(name)
    try:
        wait_for("the output name in the command line", lambda: shown in page.command_line())
    except Failure:
        raise Failure("%r not in the command line %r" % (shown, page.command_line()))
    page.element("apply").click()
    wait_for("the apply to answer", lambda: page.element("action-result").text
             or page.element("apply-confirm").is_displayed())
    if page.element("apply-confirm").is_displayed():
        return "asked: " + page.element("apply-confirm-text").text
    return page.element("action-result").text


def check_names(page, folder, port, token, code_page, held, lacked, shown):
    """A held name is written as the file of that name and listed back as typed; a lacked one
    is refused as its "?" form, and leaves no file of a look-alike."""
    answer = apply_as(page, held, held)
    if held + ".q0" not in answer or not os.path.isfile(os.path.join(folder, held + ".q0")):
        raise Failure("code page %s: Apply to %r answered %r, files %r"
                      % (code_page, held, answer, sorted(os.listdir(folder))))
    if held + ".q0" not in state(port, token)["pictures"]:
        raise Failure("code page %s: %s.q0 is not listed as typed" % (code_page, held))
    # What an Apply wrote is replaced without a question, whatever bytes the code page gives
    # its name (the second byte of 932's "表" is the one of "\").
    answer = apply_as(page, held, held)
    if not answer.startswith("KUV") or held + ".q0" not in answer:
        raise Failure("code page %s: Apply to %r again answered %r" % (code_page, held, answer))
    # A batch's output folder of such a name is made as the file was.
    batch = post(port, token, "/api/batch", {"settings": {}, "folder": held + "-out", "pictures": ["chart.q0"]})
    if batch.get("folder") != held + "-out/" or not os.path.isdir(os.path.join(folder, held + "-out")):
        raise Failure("code page %s: a batch into %s-out answered %r" % (code_page, held, batch))
    before = sorted(os.listdir(folder))
    answer = apply_as(page, lacked, shown)
    if " error: Can't write %s.q0" % shown not in answer:
        raise Failure("code page %s: Apply to %r (%s) answered %r" % (code_page, lacked, page.command_line(), answer))
    if sorted(os.listdir(folder)) != before:
        raise Failure("code page %s: a refused Apply made %r" % (code_page, sorted(set(os.listdir(folder)) - set(before))))
    print("code page %s: %r written, %r refused: %s" % (code_page, held, lacked, answer.replace("\n", " | ")))


def stop(studio):
    """Ends the studio with Ctrl-C, which Wine makes of SIGINT; fails unless it ends with 0."""
    studio.send_signal(signal.SIGINT)
    if studio.wait(timeout=WAIT_SECONDS) != 0:
        raise Failure("kuv-studio.exe did not end with 0 on Ctrl-C")


def one_code_page(arguments, browser, page, case, first):
    code_page, lang, held, lacked, shown = case
    folder = tempfile.mkdtemp(prefix="kuv-studio-windows-")
    studio = None
    try:
        for name in os.listdir(arguments.samples):
            shutil.copy(os.path.join(arguments.samples, name), folder)
        environment = environment_for(lang, arguments.locales)
        studio_exe = wrapper(folder, "kuv-studio", arguments.wine, arguments.studio)
        kuv_exe = wrapper(folder, "kuv", arguments.wine, arguments.kuv)
        os.environ.update({key: environment[key] for key in ("LANG", "LOCPATH") if key in environment})
        os.environ.pop("LC_ALL", None)  # kuv.exe, run by the Linux test's helpers, as the studio
        studio, address, port, token = start_studio(studio_exe, folder, environment=environment)
        if first:
            browser.get(f"http://127.0.0.1:{port}/?token={'f' * 32}")
            if "403" not in browser.find_element(By.TAG_NAME, "body").text:
                raise Failure("a wrong token was not refused")
            check_wrong_token(port, token)
        browser.get(address)
        page.wait_drawn()
        if first:
            page.shoot("windows-start")
            check_fidelity(page, kuv_exe, folder)
            page.reset()
            check_save(page, folder)
            page.js("document.getElementById('action-result').textContent = ''")  # the refused save
            check_apply(page, kuv_exe, folder)
        check_names(page, folder, port, token, code_page, held, lacked, shown)
        page.shoot("windows-cp" + code_page)
        stop(studio)
        studio = None
    finally:
        if studio and studio.poll() is None:
            studio.kill()
            studio.wait()
        shutil.rmtree(folder, ignore_errors=True)


def has_locale(lang, locales):
    """True when Wine can take `lang` from the system or from the folder `locales`."""
    if lang.startswith("C."):
        return True
    if locales and os.path.isdir(os.path.join(locales, lang)):
        return True
    listed = subprocess.run(["locale", "-a"], capture_output=True, text=True).stdout.split()
    return lang.replace("UTF-8", "utf8") in listed


def run(arguments):
    work = tempfile.mkdtemp(prefix="kuv-studio-windows-browser-")
    browser = None
    # Only this run's screenshots: an old failure picture would tell of a failure that is gone.
    if os.path.isdir(arguments.screenshots):
        for name in os.listdir(arguments.screenshots):
            if name.startswith("windows-") and name.endswith(".png"):
                os.remove(os.path.join(arguments.screenshots, name))
    try:
        browser = start_browser(work)
        page = Page(browser, arguments.screenshots)
        for number, case in enumerate(CODE_PAGES):
            if not has_locale(case[1], arguments.locales):
                print("code page %s: skipped, no %s locale (Debian: locales)" % (case[0], case[1]))
                continue
            one_code_page(arguments, browser, page, case, number == 0)
        return 0
    except Exception as failure:  # a Failure, or the browser's own exceptions
        print("FAIL:", type(failure).__name__, failure)
        if browser:
            page.shoot("windows-failure")
        return 1
    finally:
        if browser:
            browser.quit()
        shutil.rmtree(work, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    for name in ("wine", "studio", "kuv", "samples", "screenshots"):
        parser.add_argument("--" + name, required=True)
    parser.add_argument("--locales", default="")
    arguments = parser.parse_args()
    for name in ("studio", "kuv", "samples", "screenshots", "locales"):
        if getattr(arguments, name):
            setattr(arguments, name, os.path.abspath(getattr(arguments, name)))
    sys.exit(run(arguments))


if __name__ == "__main__":
    main()
