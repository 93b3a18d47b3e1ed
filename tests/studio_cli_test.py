#!/usr/bin/env python3
"""kuv-studio as a user starts it: the one line it prints, --port, its refusals, its end on
SIGINT, SIGTERM, SIGHUP and SIGQUIT with exit code 0 (after an Apply in progress; an Apply to
all stopped, leaving whole pictures only), --open
without the token on any command line, a raw socket client's heads and bodies that break the
server's bounds, and two studios saving into one KUV.PRC at once.

Usage: studio_cli_test.py [--wine WINE] KUV_STUDIO SAMPLES

With --wine, KUV_STUDIO is kuv-studio.exe, run by WINE: Wine turns SIGINT into the Ctrl-C that a
Windows program can handle, and no other signal, so SIGINT stands for each of them; the browser
is the shell's, which Wine hands to xdg-open as a file:// address.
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
import time
import urllib.parse
import urllib.request

WAIT_SECONDS = 30
WINDOWS = False
STOP = signal.SIGTERM  # how a script ends a studio
LINE = re.compile(r"^KUV Studio: http://127\.0\.0\.1:(\d+)/\?token=([0-9a-f]{32})  \(Ctrl-C ends it\)\n$")


def first_line(process):
    ready, _, _ = select.select([process.stdout], [], [], WAIT_SECONDS)
    return process.stdout.readline().decode() if ready else ""


def start(studio, folder, *words):
    return subprocess.Popen([*studio, *words], cwd=folder, stdout=subprocess.PIPE,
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


def started(studio, folder, *words, environment=None):
    """A running studio, its port and token; None when it printed no address."""
    process = subprocess.Popen([*studio, *words], cwd=folder, stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT, env=environment)
    match = LINE.match(first_line(process))
    if not match:
        process.kill()
        process.wait()
        return None
    return process, int(match.group(1)), match.group(2)


def stopped(process):
    """Ends the studio as a script does; its exit code, or None when it did not end at once."""
    process.send_signal(STOP)
    try:
        return process.wait(timeout=5)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
        return None


def raw_answer(port, parts, pause=0.0, seconds=15):
    """Sends the byte strings `parts` on one connection, `pause` seconds apart, and returns the
    first line of what comes back ("" for nothing)."""
    with socket.create_connection(("127.0.0.1", port), timeout=seconds) as connection:
        try:
            for part in parts:
                connection.sendall(part)
                time.sleep(pause)
        except (BrokenPipeError, ConnectionResetError):
            pass  # the answer may have come before the rest was sent
        answer = b""
        try:
            while b"\r\n" not in answer:
                more = connection.recv(4096)
                if not more:
                    break
                answer += more
        except (socket.timeout, ConnectionResetError):
            pass
        return answer.split(b"\r\n")[0].decode(errors="replace")


def bounds(studio, folder):
    """Heads and bodies past the bounds, slow clients and many connections: the faults found."""
    running = started(studio, folder, "chart")
    if not running:
        return ["no studio for the bounds"]
    process, port, token = running
    faults = []
    host = b"Host: 127.0.0.1:%d\r\n" % port
    chunked = (b"POST /api/render HTTP/1.1\r\n" + host + b"Transfer-Encoding: chunked\r\n\r\n" +
               b"".join(b"400\r\n" + b" " * 1024 + b"\r\n" for _ in range(70)))
    cases = [
        ("a head of 17 KiB", [b"GET / HTTP/1.1\r\n" + host + b"X: " + b"a" * 17000 + b"\r\n\r\n"], 0,
         "HTTP/1.1 431 "),
        ("a head of 4 MiB", [b"GET / HTTP/1.1\r\n" + host] + [b"X: " + b"a" * 8000 + b"\r\n"] * 500, 0,
         "HTTP/1.1 431 "),
        ("150 header lines", [b"GET / HTTP/1.1\r\n" + host + b"X: 1\r\n" * 150 + b"\r\n"], 0,
         "HTTP/1.1 431 "),
        ("a chunked body of 70 KiB", [chunked], 0, "HTTP/1.1 413 "),
        ("a length of 70 KiB", [b"POST /api/render HTTP/1.1\r\n" + host + b"Content-Length: 71680\r\n\r\n"],
         0, "HTTP/1.1 413 "),
        ("a header line every 0.5 s", [b"GET / HTTP/1.1\r\n"] + [b"X: 1\r\n"] * 30, 0.5,
         "HTTP/1.1 408 "),
    ]
    for name, parts, pause, expected in cases:
        line = raw_answer(port, parts, pause)
        if not line.startswith(expected):
            faults.append("%s: answered %r, not %r" % (name, line, expected))
    # Slow clients past the connection bound give way to a person's request.
    slow = [socket.create_connection(("127.0.0.1", port), timeout=5) for _ in range(40)]
    try:
        for connection in slow:
            connection.sendall(b"GET / HTTP/1.1\r\n")
        request = urllib.request.Request(f"http://127.0.0.1:{port}/api/state",
                                         headers={"X-Kuv-Token": token})
        with urllib.request.urlopen(request, timeout=WAIT_SECONDS) as answer:
            if answer.status != 200:
                faults.append("the state behind 40 slow clients: %d" % answer.status)
        for connection in slow[-3:]:
            connection.sendall(b"X: 1\r\n")
        if stopped(process) != 0:
            faults.append("did not end at once with 0 on SIGTERM while clients were slow")
    finally:
        for connection in slow:
            connection.close()
    return faults


def shared_port(studio, folder):
    """A second studio on the port of a running one is refused: the faults found."""
    running = started(studio, folder, "chart")
    if not running:
        return ["no first studio"]
    process, port, _ = running
    faults = []
    try:
        result = subprocess.run([*studio, "chart", "--port", str(port)], cwd=folder,
                                capture_output=True, timeout=5)
    except subprocess.TimeoutExpired:
        stopped(process)
        return ["a second studio served on the taken port %d" % port]
    if result.returncode != 2 or b" error: Can't serve on 127.0.0.1:%d" % port not in result.stdout:
        faults.append("a second studio on a taken port: exit %d, %r" % (result.returncode, result.stdout))
    stopped(process)
    return faults


XDG_OPEN = """#!/bin/sh
printf '%s\\n' "$0" "$@" > "$(dirname "$0")/argv"
page=$(printf '%s' "$1" | sed 's|^file://||')
stat -c %a "$page" > "$(dirname "$0")/mode"
cp "$page" "$(dirname "$0")/launcher"
"""


def opened(studio, folder):
    """--open gives the browser a page only this user can read, not the address: the faults."""
    bin_folder = os.path.join(folder, "bin")
    os.makedirs(bin_folder)
    with open(os.path.join(bin_folder, "xdg-open"), "w") as script:
        script.write(XDG_OPEN)
    os.chmod(os.path.join(bin_folder, "xdg-open"), 0o755)
    environment = dict(os.environ, PATH=bin_folder + ":/usr/bin:/bin", TMPDIR=folder)
    running = started(studio, folder, "chart", "--open", environment=environment)
    if not running:
        return ["--open printed no address"]
    process, port, token = running
    faults = []
    deadline = time.monotonic() + WAIT_SECONDS
    while not os.path.exists(os.path.join(bin_folder, "launcher")) and time.monotonic() < deadline:
        time.sleep(0.05)
    time.sleep(0.2)
    if not os.path.exists(os.path.join(bin_folder, "argv")):
        stopped(process)
        return ["xdg-open was not started"]
    with open(os.path.join(bin_folder, "argv")) as recorded:
        argv = recorded.read()
    if token in argv:
        faults.append("the token is on xdg-open's command line: %r" % argv)
    launcher = argv.split("\n")[1]
    if WINDOWS:
        launcher = urllib.parse.unquote(urllib.parse.urlparse(launcher).path)
    if not os.path.isfile(launcher):
        stopped(process)
        return faults + ["xdg-open was given no launcher page: %r" % argv]
    # Windows keeps who may read it in the file's access list, which Wine does not show.
    with open(os.path.join(bin_folder, "mode")) as mode:
        if not WINDOWS and mode.read().strip() != "600":
            faults.append("the launcher page can be read by others")
    with open(os.path.join(bin_folder, "launcher")) as page:
        if f"http://127.0.0.1:{port}/?token={token}" not in page.read():
            faults.append("the launcher page does not send the browser to the studio")
    if stopped(process) != 0:
        faults.append("--open: did not end with 0")
    if os.path.exists(launcher):
        faults.append("the launcher page is left behind")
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


def ends_during_batch(studio, folder):
    """SIGTERM while Apply to all runs: the studio ends with 0 at once, and its output folder
    holds whole pictures with their headers only."""
    many = os.path.join(folder, "many")
    os.makedirs(many)
    for number in range(400):
        for extension in (".q0", ".ipr"):
            os.link(os.path.join(folder, "chart" + extension),
                    os.path.join(many, "p%03d%s" % (number, extension)))
    running = started(studio, many)
    if not running:
        return ["no first line before Apply to all"]
    process, port, token = running
    post(port, token, "/api/batch", {"settings": {"z": "5", "f": True}, "folder": "out"})
    status = urllib.request.Request(f"http://127.0.0.1:{port}/api/batch",
                                    headers={"X-Kuv-Token": token})
    for _ in range(2000):
        with urllib.request.urlopen(status, timeout=WAIT_SECONDS) as answer:
            if json.loads(answer.read())["done"] >= 3:
                break
        threading.Event().wait(0.005)
    code = stopped(process)
    names = os.listdir(os.path.join(many, "out"))
    images = {name[:-3] for name in names if name.endswith(".q0")}
    shutil.rmtree(many)
    if code != 0:
        return ["ended with %r on SIGTERM during Apply to all" % code]
    if len(images) >= 400 or sorted(names) != sorted([n + ".q0" for n in images] + [n + ".ipr" for n in images]):
        return ["SIGTERM during Apply to all left %r" % sorted(names)[:10]]
    return []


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
            process.send_signal(STOP)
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
            result = subprocess.run([*studio, *words], cwd=folder, capture_output=True, timeout=WAIT_SECONDS)
            text = result.stdout.decode(errors="replace")
            if result.returncode != expected_code or expected_text not in text:
                faults.append("%s: exit %d, %r" % (words, result.returncode, text))
    result = subprocess.run([*studio, "--help"], cwd=folder, capture_output=True, timeout=WAIT_SECONDS)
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
            process = subprocess.Popen([*studio, "chart", "--open"], cwd=folder, stdout=subprocess.PIPE,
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
    global WINDOWS, STOP
    words = sys.argv[1:]
    studio = [os.path.abspath(words[-2])]
    if words[0] == "--wine":
        studio.insert(0, words[1])
        WINDOWS, STOP = True, signal.SIGINT
    samples = words[-1]
    folder = tempfile.mkdtemp(prefix="kuv-studio-cli-")
    try:
        for name in ("chart.q0", "chart.ipr", "KUV.PRC"):
            shutil.copy(os.path.join(samples, name), folder)
        faults = ends_on(studio, folder, signal.SIGINT, ["chart"])
        faults += ends_on(studio, folder, STOP, ["chart", "--port", str(free_port())])
        faults += ends_on(studio, folder, STOP, [])
        if not WINDOWS:
            faults += ends_on(studio, folder, signal.SIGHUP, ["chart"])
            faults += ends_on(studio, folder, signal.SIGQUIT, ["chart"])
            faults += ends_after_apply(studio, folder, signal.SIGHUP)
        faults += ends_after_apply(studio, folder, signal.SIGQUIT if not WINDOWS else signal.SIGINT)
        faults += ends_during_batch(studio, folder)
        faults += two_savers(studio, folder)
        faults += refusals(studio, folder)
        faults += shared_port(studio, folder)
        faults += opened(studio, folder)
        faults += bounds(studio, folder)
        # A Windows shell that starts its helper has opened the page, whatever the helper does.
        if not WINDOWS:
            faults += open_without_browser(studio, folder)
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    for fault in faults:
        print("FAIL:", fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
