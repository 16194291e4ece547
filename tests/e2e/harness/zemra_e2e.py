"""End-to-end test harness: runs a Wine program on the test display and watches it.

Python 3 standard library only; the X side uses xdotool, xwd and ImageMagick's convert.
An e2e test is a unittest script added with the CMake function
`zemra_add_e2e_test(<name> SCRIPT <file.py> [PROGRAMS <targets...>])` (win32 build
only). scripts/test provides DISPLAY and WINEPREFIX (and a running wineserver); CTest
sets PYTHONPATH so that `import zemra_e2e` works, ZEMRA_BUILD_DIR, ZEMRA_SOURCE_DIR,
ZEMRA_WINE (the Wine loader of the build: wine for the 32-bit build, wine64 for the
64-bit one) and one ZEMRA_PROGRAM_<target> per PROGRAMS target. E2E tests hold one CTest resource lock,
so they never share the keyboard and mouse with each other, and their names contain
"e2e": scripts/test runs them after every other test, one at a time.
The pointer starts in the bottom-right corner of the display (scripts/test puts it
there), where no window opens.

API
---
program(target) -> str
    Path of a PROGRAMS target's executable.
build_path(*parts) -> str, source_path(*parts) -> str
    Paths in the Windows build folder / in the source tree.
wine_loader() -> str
    The Wine loader that runs the build's programs.

WineApp(exe, args=(), cwd=None, env=None, debug=True)
    A Wine program, run with `<wine loader> exe args...`. With debug=True the program runs under
    WINEDEBUG=-all,+debugstr so that its OutputDebugStringA lines can be read. stdout and
    stderr go to files (never a terminal), readable while it runs. Use as a context
    manager: leaving the block kills the program if it is still running.
  .start() -> self
  .debug_lines() -> [str]
      Every OutputDebugStringA text so far, C escapes decoded: one str per call, each
      character one byte (latin-1), e.g. "\\xb3" -> "\\u00b3". A text cut by Wine after
      300 characters ends with "...".
  .wait_debug(pattern, timeout=10, start=0) -> re.Match
      Waits for a debug line (from index `start` on) that matches the regular expression;
      raises TimeoutError with the lines seen so far.
  .stdout() -> str, .stderr() -> str
      Output so far (stderr without the debugstr lines when debug=True).
  .wait(timeout=30) -> int
      Waits for the exit and returns the exit code (TimeoutError if it does not end).
  .running() -> bool
  .kill()
  .window(title, timeout=10) -> Window
      Waits until a top-level window with exactly this title exists (see find_window).

find_window(title, timeout=10) -> Window
    `xdotool search --name '^title$'` until it finds one; use unique titles.
Window(wid)
  .id                 X window id
  .focus()            gives it the keyboard focus (no window manager is needed)
  .key(*keys, delay=30)
      xdotool key names, each pressed and released in turn: "a", "shift+b", "Return",
      "ctrl+F1", "Escape". Note `ctrl+a` releases ctrl first; for a realistic order use
      .key_down("ctrl"), .key("a"), .key_up("ctrl").
  .key_down(*keys), .key_up(*keys)
  .type(text, delay=30)       types a string
  .mouse_move(x, y)           client-relative to the X window
  .click(button=1, repeat=1, delay=100)
  .geometry() -> (x, y, width, height)
  .screenshot() -> Image      the window's pixels now (xwd -id + convert)
screenshot_root() -> Image    the whole screen
Image
  .width, .height
  .pixel(x, y) -> (r, g, b)
  .count(rgb, box=None) -> int     pixels equal to rgb inside box (x0, y0, x1, y1)
  .save_png(path)                  for looking at it

main()
    unittest.main() that fails the run when it collected no test. End each e2e script
    with `if __name__ == "__main__": zemra_e2e.main()`.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

_DEBUG_MARK = ':debugstr:OutputDebugStringA "'


def _require_env():
    missing = [name for name in ("DISPLAY", "WINEPREFIX") if not os.environ.get(name)]
    if missing:
        raise RuntimeError(
            "e2e tests need %s (scripts/test sets them up)" % " and ".join(missing))


def program(target):
    value = os.environ.get("ZEMRA_PROGRAM_" + target)
    if not value:
        raise RuntimeError("no ZEMRA_PROGRAM_%s: name %s in PROGRAMS of zemra_add_e2e_test"
                           % (target, target))
    return value


def wine_loader():
    return os.environ.get("ZEMRA_WINE") or "wine"


def build_path(*parts):
    return os.path.join(os.environ["ZEMRA_BUILD_DIR"], *parts)


def source_path(*parts):
    return os.path.join(os.environ["ZEMRA_SOURCE_DIR"], *parts)


def decode_c_string(text):
    """Decodes the C escapes Wine writes in debug strings; returns one char per byte."""
    out = []
    i = 0
    simple = {"n": "\n", "r": "\r", "t": "\t", "\\": "\\", '"': '"', "'": "'", "a": "\a",
              "b": "\b", "f": "\f", "v": "\v", "0": "\0"}
    while i < len(text):
        c = text[i]
        if c != "\\" or i + 1 == len(text):
            out.append(c)
            i += 1
            continue
        n = text[i + 1]
        if n == "x":
            m = re.match(r"[0-9a-fA-F]{1,2}", text[i + 2:])
            if m:
                out.append(chr(int(m.group(0), 16)))
                i += 2 + len(m.group(0))
                continue
        if n in "01234567":
            m = re.match(r"[0-7]{1,3}", text[i + 1:])
            out.append(chr(int(m.group(0), 8) & 0xFF))
            i += 1 + len(m.group(0))
            continue
        if n in simple:
            out.append(simple[n])
            i += 2
            continue
        out.append(n)
        i += 2
    return "".join(out)


def parse_debug_line(line):
    """Returns the decoded text of one debugstr stderr line, or None for other lines."""
    at = line.find(_DEBUG_MARK)
    if at < 0:
        return None
    body = line[at + len(_DEBUG_MARK):].rstrip("\r\n")
    truncated = body.endswith('"...')
    if truncated:
        body = body[:-4]
    elif body.endswith('"'):
        body = body[:-1]
    text = decode_c_string(body)
    return text + "..." if truncated else text


def _run(args, **kw):
    return subprocess.run(args, stdin=subprocess.DEVNULL, capture_output=True, text=True, **kw)


class Image:
    def __init__(self, width, height, data):
        self.width = width
        self.height = height
        self._data = data

    @classmethod
    def from_ppm(cls, raw):
        # Binary PPM (P6): header tokens, one whitespace byte, then RGB triples.
        tokens = []
        pos = 0
        while len(tokens) < 4:
            while raw[pos:pos + 1].isspace():
                pos += 1
            if raw[pos:pos + 1] == b"#":
                pos = raw.index(b"\n", pos) + 1
                continue
            end = pos
            while not raw[end:end + 1].isspace():
                end += 1
            tokens.append(raw[pos:end])
            pos = end
        if tokens[0] != b"P6" or int(tokens[3]) != 255:
            raise ValueError("unexpected image format")
        width, height = int(tokens[1]), int(tokens[2])
        return cls(width, height, raw[pos + 1:pos + 1 + width * height * 3])

    def pixel(self, x, y):
        if not (0 <= x < self.width and 0 <= y < self.height):
            raise IndexError("pixel (%d, %d) outside %dx%d" % (x, y, self.width, self.height))
        i = (y * self.width + x) * 3
        return tuple(self._data[i:i + 3])

    def count(self, rgb, box=None):
        x0, y0, x1, y1 = box or (0, 0, self.width, self.height)
        rgb = tuple(rgb)
        return sum(1 for y in range(y0, y1) for x in range(x0, x1) if self.pixel(x, y) == rgb)

    def save_png(self, path):
        header = b"P6\n%d %d\n255\n" % (self.width, self.height)
        subprocess.run(["convert", "ppm:-", path], input=header + self._data, check=True)


def _capture(xwd_args):
    _require_env()
    xwd = subprocess.run(["xwd", "-silent"] + xwd_args, stdin=subprocess.DEVNULL,
                         capture_output=True, check=True)
    ppm = subprocess.run(["convert", "xwd:-", "-depth", "8", "ppm:-"], input=xwd.stdout,
                         capture_output=True, check=True)
    return Image.from_ppm(ppm.stdout)


def screenshot_root():
    return _capture(["-root"])


class Window:
    def __init__(self, wid):
        self.id = int(wid)

    def _xdotool(self, *args):
        result = _run(["xdotool"] + [str(a) for a in args])
        if result.returncode != 0:
            raise RuntimeError("xdotool %s failed: %s" % (" ".join(map(str, args)),
                                                         result.stderr.strip()))
        return result.stdout

    def focus(self):
        self._xdotool("windowfocus", "--sync", self.id)

    def key(self, *keys, delay=30):
        self._xdotool("key", "--delay", delay, *keys)

    def key_down(self, *keys):
        self._xdotool("keydown", *keys)

    def key_up(self, *keys):
        self._xdotool("keyup", *keys)

    def type(self, text, delay=30):
        self._xdotool("type", "--delay", delay, "--", text)

    def mouse_move(self, x, y):
        self._xdotool("mousemove", "--window", self.id, "--sync", x, y)

    def click(self, button=1, repeat=1, delay=100):
        self._xdotool("click", "--repeat", repeat, "--delay", delay, button)

    def geometry(self):
        out = self._xdotool("getwindowgeometry", "--shell", self.id)
        values = dict(line.split("=", 1) for line in out.split() if "=" in line)
        return (int(values["X"]), int(values["Y"]), int(values["WIDTH"]),
                int(values["HEIGHT"]))

    def screenshot(self):
        return _capture(["-id", str(self.id)])


def find_window(title, timeout=10):
    _require_env()
    pattern = "^" + re.escape(title) + "$"
    deadline = time.monotonic() + timeout
    while True:
        result = _run(["xdotool", "search", "--name", pattern])
        ids = result.stdout.split()
        if ids:
            return Window(ids[-1])
        if time.monotonic() > deadline:
            raise TimeoutError("no window titled %r after %s s" % (title, timeout))
        time.sleep(0.05)


class WineApp:
    def __init__(self, exe, args=(), cwd=None, env=None, debug=True):
        self.exe = exe
        self.args = [str(a) for a in args]
        self.cwd = cwd
        self.extra_env = dict(env or {})
        self.debug = debug
        self._proc = None
        self._dir = None
        self._exit = None

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.kill()
        if self._dir:
            shutil.rmtree(self._dir, ignore_errors=True)
        return False

    def start(self):
        _require_env()
        self._dir = tempfile.mkdtemp(prefix="zemra-e2e-")
        env = dict(os.environ)
        env["WINEDEBUG"] = "-all,+debugstr" if self.debug else "-all"
        env.update(self.extra_env)
        self._out = open(os.path.join(self._dir, "stdout"), "wb")
        self._err = open(os.path.join(self._dir, "stderr"), "wb")
        self._proc = subprocess.Popen([wine_loader(), self.exe] + self.args, cwd=self.cwd, env=env,
                                      stdin=subprocess.DEVNULL, stdout=self._out,
                                      stderr=self._err)
        return self

    def _read(self, name):
        with open(os.path.join(self._dir, name), "rb") as f:
            return f.read().decode("latin-1")

    def _stderr_lines(self):
        return self._read("stderr").splitlines(keepends=True)

    def debug_lines(self):
        lines = []
        for line in self._stderr_lines():
            # A line still being written has no newline yet: leave it for the next read.
            if not line.endswith("\n"):
                continue
            text = parse_debug_line(line)
            if text is not None:
                lines.append(text)
        return lines

    def wait_debug(self, pattern, timeout=10, start=0):
        regex = re.compile(pattern)
        deadline = time.monotonic() + timeout
        while True:
            lines = self.debug_lines()
            for line in lines[start:]:
                m = regex.search(line)
                if m:
                    return m
            if time.monotonic() > deadline or (not self.running() and
                                               len(self.debug_lines()) == len(lines)):
                raise TimeoutError("no debug line matching %r; seen: %r%s" % (
                    pattern, lines[start:], "" if self.running() else
                    " (program ended with %s)" % self._proc.returncode))
            time.sleep(0.02)

    def stdout(self):
        return self._read("stdout")

    def stderr(self):
        lines = self._stderr_lines()
        if self.debug:
            lines = [line for line in lines if _DEBUG_MARK not in line]
        return "".join(lines)

    def running(self):
        return self._proc is not None and self._proc.poll() is None

    def wait(self, timeout=30):
        try:
            return self._proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise TimeoutError("%s still running after %s s" % (self.exe, timeout)) from None

    def kill(self):
        if self.running():
            self._proc.kill()
            self._proc.wait()
        for f in (getattr(self, "_out", None), getattr(self, "_err", None)):
            if f and not f.closed:
                f.close()

    def window(self, title, timeout=10):
        return find_window(title, timeout)


def main():
    program = unittest.main(exit=False, verbosity=2)
    result = program.result
    if result.testsRun == 0:
        print("no test ran", file=sys.stderr)
        sys.exit(1)
    sys.exit(0 if result.wasSuccessful() else 1)
