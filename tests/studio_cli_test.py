#!/usr/bin/env python3
"""kuv-studio as a user starts it: the one line it prints, --port, its refusals, and its end
on SIGINT, SIGTERM, SIGHUP and SIGQUIT with exit code 0, after an Apply in progress; two of
them saving into one KUV.PRC at once.

Usage: studio_cli_test.py KUV_STUDIO SAMPLES
"""

import json
import os
import re
import select
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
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


def ends_after_apply(studio, folder, signal_number):
    """Sends the signal while an Apply of a large picture runs: the faults found."""
    width, height = 3000, 2000
    with open(os.path.join(folder, "big.q0"), "wb") as image:
        image.write((bytes(range(256)) * (width * height * 3 // 256 + 1))[:width * height * 3])
    with open(os.path.join(folder, "big.ipr"), "wb") as header:
        header.write(b"%d %d\r\n" % (width, height))
    process = start(studio, folder, "big")
    match = LINE.match(first_line(process))
    if not match:
        process.kill()
        process.wait()
        return ["no first line"]
    port, token = int(match.group(1)), match.group(2)
    origin = f"http://127.0.0.1:{port}"
    request = urllib.request.Request(
        f"{origin}/api/apply?token={token}", method="POST",
        data=b'{"settings": {"z": 9, "f": true}, "output": "res"}',
        headers={"Content-Type": "application/json", "X-Kuv-Token": token, "Origin": origin})
    answers = []
    applying = threading.Thread(target=lambda: answers.append(
        urllib.request.urlopen(request, timeout=WAIT_SECONDS).status))
    applying.start()
    # Once the run has made its temporary file, the signal arrives.
    for _ in range(2000):
        if any(name.startswith(".res") for name in os.listdir(folder)):
            break
        threading.Event().wait(0.005)
    process.send_signal(signal_number)
    faults = []
    try:
        code = process.wait(timeout=WAIT_SECONDS)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
        return ["did not end on signal %d during Apply" % signal_number]
    applying.join(WAIT_SECONDS)
    if code != 0:
        faults.append("ended with %d on signal %d during Apply" % (code, signal_number))
    hidden = [name for name in os.listdir(folder) if name.startswith(".")]
    if hidden:
        faults.append("signal %d during Apply left %s" % (signal_number, hidden))
    if answers != [200] or os.path.getsize(os.path.join(folder, "res.q0")) != width * height * 3:
        faults.append("signal %d: the Apply in progress was not finished (%r)" % (signal_number, answers))
    for name in ("big.q0", "big.ipr", "res.q0", "res.ipr"):
        if os.path.exists(os.path.join(folder, name)):
            os.remove(os.path.join(folder, name))
    return faults


def post(port, token, path, body):
    origin = f"http://127.0.0.1:{port}"
    request = urllib.request.Request(
        f"{origin}{path}?token={token}", method="POST", data=json.dumps(body).encode(),
        headers={"Content-Type": "application/json", "X-Kuv-Token": token, "Origin": origin})
    with urllib.request.urlopen(request, timeout=WAIT_SECONDS) as answer:
        return json.loads(answer.read())


def two_savers(studio, folder):
    """Two studios saving into one KUV.PRC at once: the procedures lost."""
    saves = 30
    processes = [start(studio, folder, "chart") for _ in range(2)]
    try:
        addresses = [LINE.match(first_line(process)) for process in processes]
        if not all(addresses):
            return ["a saver did not start"]
        def save(letter, address):
            for number in range(saves):
                post(int(address.group(1)), address.group(2), "/api/save",
                     {"name": f"{letter}{number}", "settings": {"z": 3}})
        savers = [threading.Thread(target=save, args=(letter, address))
                  for letter, address in zip("AB", addresses)]
        for saver in savers:
            saver.start()
        for saver in savers:
            saver.join(WAIT_SECONDS * 4)
    finally:
        for process in processes:
            process.terminate()
            process.wait(WAIT_SECONDS)
    with open(os.path.join(folder, "KUV.PRC"), "rb") as saved:
        lines = saved.read().split(b"\r\n")
    lost = [f"{letter}{number}" for letter in "AB" for number in range(saves)
            if f"{letter}{number} -z3".encode() not in lines]
    return ["two savers lost %s" % lost] if lost else []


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


def main():
    studio, samples = os.path.abspath(sys.argv[1]), sys.argv[2]
    folder = tempfile.mkdtemp(prefix="kuv-studio-cli-")
    try:
        for name in ("chart.q0", "chart.ipr", "KUV.PRC"):
            shutil.copy(os.path.join(samples, name), folder)
        faults = ends_on(studio, folder, signal.SIGINT, ["chart"])
        faults += ends_on(studio, folder, signal.SIGTERM, ["chart", "--port", str(free_port())])
        faults += ends_on(studio, folder, signal.SIGTERM, [])
        faults += ends_on(studio, folder, signal.SIGHUP, ["chart"])
        faults += ends_on(studio, folder, signal.SIGQUIT, ["chart"])
        faults += ends_after_apply(studio, folder, signal.SIGHUP)
        faults += ends_after_apply(studio, folder, signal.SIGQUIT)
        faults += two_savers(studio, folder)
        faults += refusals(studio, folder)
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    for fault in faults:
        print("FAIL:", fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
