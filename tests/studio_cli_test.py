#!/usr/bin/env python3
"""kuv-studio as a user starts it: the one line it prints, --port, its refusals, and its end
on SIGINT and SIGTERM with exit code 0.

Usage: studio_cli_test.py KUV_STUDIO SAMPLES
"""

import os
import re
import select
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import urllib.request

WAIT_SECONDS = 30
LINE = re.compile(r"^KUV Studio: http://127\.0\.0\.1:(\d+)/\?token=([0-9a-f]{32})  \(Ctrl-C ends it\)\n$")


def first_line(process):
    ready, _, _ = select.select([process.stdout], [], [], WAIT_SECONDS)
    return process.stdout.readline().decode() if ready else ""


def start(studio, folder, *words):
    return subprocess.Popen([studio, *words], cwd=folder, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT)


def ends_on(studio, folder, signal_number, words):
    """Starts the studio, reads its page once, sends the signal; the faults found."""
    process = start(studio, folder, *words)
    line = first_line(process)
    match = LINE.match(line)
    if not match:
        process.kill()
        process.wait()
        return ["first line %r" % line]
    faults = []
    port, token = int(match.group(1)), match.group(2)
    if "--port" in words and port != int(words[words.index("--port") + 1]):
        faults.append("served on %d, not on the port asked for" % port)
    with urllib.request.urlopen(f"http://127.0.0.1:{port}/?token={token}", timeout=WAIT_SECONDS) as page:
        if b"KUV Studio" not in page.read():
            faults.append("no page")
    process.send_signal(signal_number)
    try:
        code = process.wait(timeout=WAIT_SECONDS)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
        return faults + ["did not end on signal %d" % signal_number]
    rest = process.stdout.read().decode()
    if code != 0:
        faults.append("ended with %d on signal %d: %r" % (code, signal_number, rest))
    return faults


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def refusals(studio, folder):
    """Words the studio refuses: the faults found."""
    faults = []
    with socket.socket() as taken:
        taken.bind(("127.0.0.1", 0))
        taken.listen()
        busy = str(taken.getsockname()[1])
        cases = [
            (["--port", "65536"], 1, " error: --port wants a number from 0 to 65535"),
            (["--port"], 1, " error: --port wants a number from 0 to 65535"),
            (["--colour"], 1, " error: Unknown option --colour"),
            (["chart", "other"], 1, " error: one picture at most"),
            (["chart", "--port", busy], 2, " error: Can't serve on 127.0.0.1:" + busy),
            (["missing"], 2, " error: "),
        ]
        for words, expected_code, expected_text in cases:
            result = subprocess.run([studio, *words], cwd=folder, capture_output=True, timeout=WAIT_SECONDS)
            text = result.stdout.decode(errors="replace")
            if result.returncode != expected_code or expected_text not in text:
                faults.append("%s: exit %d, %r" % (words, result.returncode, text))
    result = subprocess.run([studio, "--help"], cwd=folder, capture_output=True, timeout=WAIT_SECONDS)
    if result.returncode != 0 or not result.stdout.startswith(b"usage: kuv-studio"):
        faults.append("--help: exit %d, %r" % (result.returncode, result.stdout))
    return faults


def open_without_browser(studio, folder):
    """--open where no browser starts: one line of the studio's own, none of the helper's."""
    faults = []
    helpers = tempfile.mkdtemp(prefix="kuv-studio-helpers-")
    failing = os.path.join(helpers, "failing")
    os.mkdir(failing)
    with open(os.path.join(failing, "xdg-open"), "w") as script:
        script.write("#!/bin/sh\necho 'xdg-open: no method available for opening' >&2\nexit 3\n")
    os.chmod(os.path.join(failing, "xdg-open"), 0o755)
    expected = "No browser could be opened: the address above works in any browser.\n"
    try:
        for path in (failing, os.path.join(helpers, "empty")):
            process = subprocess.Popen([studio, "chart", "--open"], cwd=folder, stdout=subprocess.PIPE,
                                       stderr=subprocess.STDOUT, env={"PATH": path})
            first, second = first_line(process), first_line(process)
            process.send_signal(signal.SIGTERM)
            process.wait(timeout=WAIT_SECONDS)
            rest = process.stdout.read().decode()
            if not LINE.match(first) or second != expected or rest:
                faults.append("--open with PATH %s: %r %r %r" % (os.path.basename(path), first, second, rest))
    finally:
        shutil.rmtree(helpers, ignore_errors=True)
    return faults


def main():
    studio, samples = os.path.abspath(sys.argv[1]), sys.argv[2]
    folder = tempfile.mkdtemp(prefix="kuv-studio-cli-")
    try:
        for name in ("chart.q0", "chart.ipr", "KUV.PRC"):
            shutil.copy(os.path.join(samples, name), folder)
        faults = ends_on(studio, folder, signal.SIGINT, ["chart"])
        faults += ends_on(studio, folder, signal.SIGTERM, ["chart", "--port", str(free_port())])
        faults += ends_on(studio, folder, signal.SIGTERM, [])
        faults += refusals(studio, folder)
        faults += open_without_browser(studio, folder)
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    for fault in faults:
        print("FAIL:", fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
