"""Runs zclient.exe under Wine against the test terminal server, and observes both.

Used by the end-to-end tests, the demo and the session benchmarks; built on the e2e
harness (tests/e2e/harness/zemra_e2e.py). The environment must give DISPLAY (an X
server, Xvfb in CI) and WINEPREFIX; ZEMRA_PROGRAM_zclient (set by CTest) or ZCLIENT_EXE
names the program, else the build that ZEMRA_WINDOWS names (win32 by default) is used.

- TermServer: the test terminal server as a child process on free ports, with its
  events and key lines in files of a private folder.
- ZClient: the client as a harness WineApp (`wine zclient.exe ...`) with the
  debug-output channel on, so that every trace line is one stderr line.
- Screenshots of the client's X window as Image objects with pixel access, bounding
  boxes of colours and the cell Grid inside them.
"""

import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
TERMSERVER = os.path.join(ROOT, "tools", "termserver", "termserver.py")
sys.path.insert(0, os.path.dirname(TERMSERVER))
sys.path.insert(0, os.path.join(HERE, "harness"))

import wire  # noqa: E402  (the server's encoder, for building scenarios in tests)
import zemra_e2e  # noqa: E402

# Palette of the console window, by colour index.
PALETTE = [(0, 0, 0), (0, 0, 133), (0, 133, 0), (0, 133, 133), (133, 0, 0), (133, 0, 133),
           (133, 133, 0), (198, 198, 198), (96, 96, 96), (0, 0, 255), (96, 255, 96),
           (96, 255, 255), (248, 0, 38), (255, 96, 255), (255, 255, 0), (255, 255, 255)]


# The two trace lines at the end of a session.
SESSION_END = re.compile(r"^ZemraClient - ServeServer : \s+(-?\d+)$")
STATISTICS = re.compile(r"^Secs:\s+(-?\d+\.\d+)\s+Bytes:\s+(\d+)\s+Screens:\s+(\d+)$")


def wait_until(predicate, timeout, step=0.05):
    """Polls predicate until it gives a true value or the time runs out; returns that value."""
    stop = time.monotonic() + timeout
    while True:
        value = predicate()
        if value or time.monotonic() >= stop:
            return value
        time.sleep(step)


def client_exe():
    exe = os.environ.get("ZEMRA_PROGRAM_zclient") or os.environ.get("ZCLIENT_EXE")
    if not exe:
        build = os.environ.get("ZEMRA_WINDOWS") or "win32"
        candidate = os.path.join(ROOT, "build", build, "client", "zclient.exe")
        exe = candidate if os.path.exists(candidate) else None
    if not exe or not os.path.exists(exe):
        raise RuntimeError("zclient.exe not found: set ZCLIENT_EXE or build the win32 or win64 preset")
    return os.path.abspath(exe)


class Folder:
    """A private temporary folder, kept when ZEMRA_KEEP_E2E is set (for debugging)."""

    def __init__(self, prefix):
        self.path = tempfile.mkdtemp(prefix=prefix)

    def file(self, name):
        return os.path.join(self.path, name)

    def remove(self):
        if not os.environ.get("ZEMRA_KEEP_E2E"):
            shutil.rmtree(self.path, ignore_errors=True)


class TermServer:
    """The test terminal server playing one scenario (a dict or a built-in name)."""

    def __init__(self, scenario, port=0, max_time=60, options=None):
        self.folder = Folder("termserver-")
        if isinstance(scenario, dict) or isinstance(scenario, list):
            path = self.folder.file("scenario.py")
            with open(path, "w", encoding="utf-8") as handle:
                handle.write(repr(scenario))
            scenario = path
        ready = self.folder.file("ready.json")
        command = [sys.executable, TERMSERVER, "--port", str(port), "--scenario", scenario,
                   "--ready-file", ready, "--keys-file", self.folder.file("keys.txt"),
                   "--events-file", self.folder.file("events.jsonl"),
                   "--max-time", str(max_time)]
        for key, value in (options or {}).items():
            command += ["--set", f"{key}={value}"]
        self._log = open(self.folder.file("server.log"), "w")
        self.process = subprocess.Popen(command, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=self._log)
        if not wait_until(lambda: os.path.exists(ready) or self.process.poll() is not None, 10):
            raise RuntimeError("terminal server did not start")
        if self.process.poll() is not None:
            raise RuntimeError(f"terminal server failed: {self.log()}")
        with open(ready, encoding="utf-8") as handle:
            ports = json.load(handle)
        self.port = ports["login_port"]
        self.terminal_port = ports["terminal_port"]

    def events(self):
        try:
            with open(self.folder.file("events.jsonl"), encoding="utf-8") as handle:
                return [json.loads(line) for line in handle if line.endswith("\n")]
        except FileNotFoundError:
            return []

    def kinds(self):
        return [entry["event"] for entry in self.events()]

    def has(self, kind):
        return kind in self.kinds()

    def wait_event(self, kind, timeout=20):
        return wait_until(lambda: self.has(kind), timeout)

    def keys(self):
        try:
            with open(self.folder.file("keys.txt"), encoding="latin-1") as handle:
                return handle.read().splitlines()
        except FileNotFoundError:
            return []

    def log(self):
        with open(self.folder.file("server.log"), encoding="utf-8", errors="replace") as handle:
            return handle.read()

    def wait(self, timeout=30):
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            return None

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait(5)
        self._log.close()


class ZClient(zemra_e2e.WineApp):
    """zclient.exe under Wine (the harness's WineApp), started at once, with its trace
    lines (the debug-output channel) read from stderr and its window found by process."""

    def __init__(self, args=(), env=None, exe=None, cwd=None):
        """env adds variables; a value of None clears one (the client reads an empty
        variable as unset)."""
        environment = {"ZemraFontSize": "16"}  # 8 x 16 cells unless the caller says otherwise
        for key, value in (env or {}).items():
            environment[key] = "" if value is None else value
        super().__init__(exe or client_exe(), args, cwd=cwd, env=environment, debug=True)
        self.start()
        self._window = None

    @property
    def pid(self):
        return self._proc.pid

    @property
    def stderr_path(self):
        return os.path.join(self._dir, "stderr")

    def traces(self):
        return self.debug_lines()

    def wait_trace(self, pattern, timeout=20):
        """First trace line matching the regular expression, or None after the timeout."""
        regex = re.compile(pattern)

        def found():
            return next((line for line in self.traces() if regex.search(line)), None)

        return wait_until(found, timeout)

    def commands(self):
        """The per-command trace lines ("Client: 3 SCR 1"), blanks squeezed."""
        return [re.sub(r"\s+", " ", line) for line in self.traces() if line.startswith("Client:")]

    def title(self):
        result = subprocess.run(["xdotool", "getwindowname", str(self.window().id)],
                                capture_output=True, text=True, timeout=10)
        return result.stdout.rstrip("\n")

    def wait(self, timeout=30):
        """The exit code, or None when the program is still running after the timeout."""
        try:
            return super().wait(timeout)
        except TimeoutError:
            return None

    def stop(self):
        self.kill()

    def remove(self):
        shutil.rmtree(self._dir, ignore_errors=True)

    # ---- the window ---------------------------------------------------------------

    def window(self, timeout=20):
        """The harness Window of the client's console window (its largest visible one)."""
        if self._window is None:
            found = wait_until(self._find_window, timeout, 0.1)
            if not found:
                raise AssertionError("client window not found")
            self._window = zemra_e2e.Window(found)
        return self._window

    def _find_window(self):
        result = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid",
                                 str(self._proc.pid)], capture_output=True, text=True,
                                timeout=10)
        best = None
        for window_id in (line for line in result.stdout.split() if line.isdigit()):
            width, height = window_size(window_id)
            if width * height > 0 and (best is None or width * height > best[0]):
                best = (width * height, window_id)
        return best[1] if best else None

    def focus(self):
        window = self.window()
        window.focus()
        return window

    def keys(self, *names, delay_ms=30):
        """Types keys (xdotool key names, "ctrl+a" for a combination) into the window.

        A combination is pressed in a real typist's order: modifiers down, the key down
        and up, modifiers up (xdotool's own "key ctrl+a" lets go of the modifier first).
        """
        window = self.focus()
        for name in names:
            *modifiers, key = name.split("+")
            if modifiers:
                window.key_down(*modifiers)
            window.key(key)
            if modifiers:
                window.key_up(*reversed(modifiers))
            time.sleep(delay_ms / 1000.0)

    def type_text(self, text, delay_ms=30):
        self.focus().type(text, delay=delay_ms)

    def click(self, x, y, button=1):
        window = self.focus()
        window.mouse_move(x, y)
        window.click(button)

    def click_close_box(self):
        """Clicks the close box of the caption that Wine draws itself (no window manager
        runs): a real X click that the window turns into WM_CLOSE."""
        width = self.window().geometry()[2]
        self.click(width - 12, 12)

    def uncover(self):
        """Moves the window all but its last columns off the screen and back: the part
        that was off is exposed and shows the console again only when the program
        repaints it."""
        window = self.window()
        x, y, width, _ = window.geometry()
        for left in (40 - width, x):
            subprocess.run(["xdotool", "windowmove", "--sync", str(window.id), str(left), str(y)],
                           capture_output=True, timeout=10, check=True)

    def screenshot(self, path=None):
        return screenshot(self.window().id, path)

    def settled_screenshot(self, timeout=10):
        """A screenshot once two shots in a row agree (the window has finished a
        repaint), or None after the timeout."""

        def settled():
            first = self.screenshot()
            second = self.screenshot()
            return first if first.data == second.data else None

        return wait_until(settled, timeout, 0.3)


def window_size(window_id):
    result = subprocess.run(["xwininfo", "-id", str(window_id)], capture_output=True, text=True,
                            timeout=10)
    width = re.search(r"Width: (\d+)", result.stdout)
    height = re.search(r"Height: (\d+)", result.stdout)
    if not width or not height:
        return 0, 0
    return int(width.group(1)), int(height.group(1))


class Image:
    """An RGB picture read from a binary PPM."""

    def __init__(self, width, height, data):
        self.width, self.height, self.data = width, height, data

    @classmethod
    def from_ppm(cls, data):
        fields = []
        index = 0
        while len(fields) < 4:
            while data[index:index + 1].isspace():
                index += 1
            if data[index:index + 1] == b"#":
                index = data.index(b"\n", index) + 1
                continue
            end = index
            while not data[end:end + 1].isspace():
                end += 1
            fields.append(data[index:end])
            index = end
        if fields[0] != b"P6" or fields[3] != b"255":
            raise ValueError("not an 8-bit binary PPM")
        width, height = int(fields[1]), int(fields[2])
        start = index + 1
        return cls(width, height, data[start:start + width * height * 3])

    def pixel(self, x, y):
        offset = (y * self.width + x) * 3
        return tuple(self.data[offset:offset + 3])

    def bbox(self, colours):
        """(left, top, right, bottom) of the pixels in any of the colours; ends included."""
        wanted = {bytes(colour) for colour in colours}
        left = top = None
        right = bottom = -1
        row_bytes = self.width * 3
        for y in range(self.height):
            row = self.data[y * row_bytes:(y + 1) * row_bytes]
            for x in range(self.width):
                if row[x * 3:x * 3 + 3] in wanted:
                    left = x if left is None else min(left, x)
                    top = y if top is None else top
                    right, bottom = max(right, x), y
        return None if left is None else (left, top, right, bottom)

    def count(self, colour, box=None):
        left, top, right, bottom = box or (0, 0, self.width - 1, self.height - 1)
        want = bytes(colour)
        return sum(1 for y in range(top, bottom + 1) for x in range(left, right + 1)
                   if self.data[(y * self.width + x) * 3:(y * self.width + x) * 3 + 3] == want)


def screenshot(window_id, path=None):
    """Image of an X window; also saved as PNG when a path is given."""
    xwd = subprocess.run(["xwd", "-id", str(window_id), "-silent"], capture_output=True,
                         timeout=30, check=True).stdout
    if path:
        subprocess.run(["convert", "xwd:-", path], input=xwd, timeout=30, check=True)
    ppm = subprocess.run(["convert", "xwd:-", "-depth", "8", "ppm:-"], input=xwd,
                         capture_output=True, timeout=30, check=True).stdout
    return Image.from_ppm(ppm)


class Grid:
    """Cell geometry of the console inside a screenshot.

    Fitted to the bounding box of colours that the test knows to cover the whole client
    area (for example a full screen of one background colour plus the regions on it).
    """

    def __init__(self, box, rows=25, cols=80):
        self.left, self.top, right, bottom = box
        self.width = right - self.left + 1
        self.height = bottom - self.top + 1
        self.cell_width = self.width / cols
        self.cell_height = self.height / rows

    @classmethod
    def fit(cls, image, colours, rows=25, cols=80):
        box = image.bbox(colours)
        if box is None:
            raise AssertionError(f"no pixel of {colours} in the screenshot")
        return cls(box, rows, cols)

    def centre(self, row, col):
        return (int(self.left + (col + 0.5) * self.cell_width),
                int(self.top + (row + 0.5) * self.cell_height))

    def cells(self, top, left, bottom, right):
        """Pixel box of a cell rectangle (ends included)."""
        return (int(round(self.left + left * self.cell_width)),
                int(round(self.top + top * self.cell_height)),
                int(round(self.left + (right + 1) * self.cell_width)) - 1,
                int(round(self.top + (bottom + 1) * self.cell_height)) - 1)


def ink_columns(image, colour, frame_colours, rows=25, cols=80):
    """{row: set of columns} of the cells holding pixels of the colour, on a grid fitted
    to the pixels of the frame colours (which must cover the whole client area)."""
    grid = Grid.fit(image, frame_colours, rows, cols)
    found = {}
    for row in range(rows):
        for col in range(cols):
            if image.count(colour, grid.cells(row, col, row, col)):
                found.setdefault(row, set()).add(col)
    return found


def centred_columns(text, width=80):
    """The columns of a text's visible characters when it is centred in the width."""
    first = (width - len(text)) // 2
    return {first + i for i, char in enumerate(text) if char != " "}


def wait_rows_inked(client, colour, frame_colours, rows, timeout=20):
    """The first screenshot in which every one of the rows holds ink of the colour, as
    (image, ink_columns), or None after the timeout."""

    def shown():
        try:
            image = client.screenshot()
            found = ink_columns(image, colour, frame_colours)
        except (AssertionError, subprocess.CalledProcessError):
            return None  # no window yet, or not drawn yet
        return (image, found) if all(found.get(row) for row in rows) else None

    return wait_until(shown, timeout, 0.5)


def assert_wait_serves_the_window(test, client, keys, what):
    """A wait before the session (the start screen shown, "Connection Secured" on row 18)
    repaints the window when it is uncovered, goes on after the keys (Esc among them)
    and ends at once, as a cancel, when the close box is clicked."""
    start_rows = (PALETTE[15], [PALETTE[4]], (12, 18))
    test.assertIsNotNone(wait_rows_inked(client, *start_rows), "start screen not shown")
    client.uncover()
    test.assertIsNotNone(wait_rows_inked(client, *start_rows, 5),
                         "the uncovered window was not repainted")
    client.keys(*keys)
    test.assertIsNone(client.wait(1), f"a key ended {what}")
    client.click_close_box()
    test.assertEqual(client.wait(1), 0, "the close box did not end the client at once")
    test.assertIn("Cancelled at: ", client.stderr())
    test.assertEqual(client.traces(), [])


def wait_alert(client, background, timeout=20):
    """A screenshot showing the runtime's alert box over a screen of the background
    colour (the box's red or bright white between rows 3 and 21), or None."""

    def shown():
        try:
            image = client.screenshot()
            grid = Grid.fit(image, [background])
        except (AssertionError, subprocess.CalledProcessError):
            return None
        box = grid.cells(3, 0, 21, 79)
        return image if image.count(PALETTE[4], box) or image.count(PALETTE[15], box) else None

    return wait_until(shown, timeout, 0.3)


def answer_alert(client, key="Return", tries=10):
    """Presses the key until the client ends (the key-drain timer may take a press
    instead of the alert); returns the exit code, or None when it did not end."""
    for _ in range(tries):
        client.keys(key)
        code = client.wait(1)
        if code is not None:
            return code
    return None


def full_screen(attr, text_rows=(), **extra):
    """An "scr" layout for the whole 25 x 80 screen in one attribute, with optional rows."""
    layout = {"top": 0, "left": 0, "bottom": 24, "right": 79, "attr": attr, "put": list(text_rows)}
    layout.update(extra)
    return {"scr": layout}


class E2ETestCase(unittest.TestCase):
    """Starts servers and clients that are stopped after the test, logs shown on failure."""

    def serve(self, scenario, **options):
        server = TermServer(scenario, **options)
        self.addCleanup(server.stop)
        self._servers.append(server)
        return server

    def run_client(self, args=(), **options):
        client = ZClient(args, **options)
        self.addCleanup(client.stop)
        self._clients.append(client)
        return client

    def session(self, scenario, application=("app", "params", "dir"), **options):
        """A server with the scenario and a client given its address on the command line."""
        server = self.serve(scenario, **options)
        client = self.run_client(["127.0.0.1", str(server.port), *application])
        return server, client

    def setUp(self):
        self._servers = []
        self._clients = []
        # Cleanups run last-in first-out: processes stop, then logs show, then files go.
        self.addCleanup(self._remove_folders)
        self.addCleanup(self._show_logs_on_failure)

    def _remove_folders(self):
        for server in self._servers:
            server.folder.remove()
        for client in self._clients:
            client.remove()

    def _show_logs_on_failure(self):
        # The test's failures and errors (sub-tests included) are in the result already.
        result = getattr(getattr(self, "_outcome", None), "result", None)
        if result is None or not any(
                test is self or getattr(test, "test_case", None) is self
                for test, _ in result.failures + result.errors):
            return
        for server in self._servers:
            print(f"--- termserver log\n{server.log()[-4000:]}", file=sys.stderr)
        for client in self._clients:
            print("--- zclient trace\n" + "\n".join(client.traces()[-40:]), file=sys.stderr)
            tail = client.stderr().splitlines()
            print("--- zclient stderr\n" + "\n".join(tail[-40:]), file=sys.stderr)

    def assert_session_end(self, client, codes, received=None):
        """Checks the end of a session: the end trace line with one of the codes, then the
        statistics line as the last one; with received given, the bytes of the command
        blocks the client took (block end markers excluded). Returns the statistics."""
        traces = client.traces()
        ends = [index for index, line in enumerate(traces) if SESSION_END.match(line)]
        self.assertEqual(len(ends), 1, traces[-10:])
        self.assertIn(int(SESSION_END.match(traces[ends[0]]).group(1)), codes)
        self.assertEqual(ends[0], len(traces) - 2, "the statistics line comes last")
        statistics = STATISTICS.match(traces[-1])
        self.assertIsNotNone(statistics, traces[-1])
        if received is not None:
            self.assertEqual(int(statistics.group(2)), received)
        return statistics

    def wait_exit(self, client, timeout=30):
        code = client.wait(timeout)
        self.assertIsNotNone(code, "client did not end")
        return code


__all__ = ["E2ETestCase", "TermServer", "ZClient", "Image", "Grid", "PALETTE", "wire",
           "wait_until", "screenshot", "full_screen", "ink_columns", "centred_columns",
           "wait_rows_inked", "wait_alert", "answer_alert", "SESSION_END", "STATISTICS", "main"]

main = zemra_e2e.main
