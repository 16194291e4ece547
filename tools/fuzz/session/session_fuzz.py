#!/usr/bin/env python3
"""A hostile terminal server: random command blocks against the real client under Wine.

  session_fuzz.py run SECONDS [--seed N] [--out DIR]
  session_fuzz.py replay STREAM.json [--out DIR]
  session_fuzz.py minimise STREAM.json [--out DIR] [--budget SECONDS]

The fuzzer is the server: it listens on 127.0.0.1, takes the client's login, opens the
terminal connection and then sends random command blocks: SCR regions (random
rectangles, planes that are valid zlib, junk or cut), cursor moves and shapes, tones,
clock switches and positions, unknown tags, and BLK code blocks drawn from a grammar
over every script function the program registers (the list comes from the program's
own registration, through zclient_functions.exe), with arguments of every type.

Oracles, checked all the time:
- a heartbeat block (`WVT_KEY(code)`, a code of its own) goes out after every
  HEARTBEAT_EVERY blocks and must come back as that key line within HEARTBEAT_LIMIT
  seconds. From STALL_AFTER seconds on the fuzzer answers what waits: the default
  error handler's alert (Default, else Retry, else Quit through Enter), other windows
  of the program (Esc, Enter, Alt+F4: message boxes, dialogs, file dialogs) and the
  field-entry form (Esc);
- the program ends only by design: exit code 1 after the handler's Quit (the error
  and its call stack on the error output), or a cancel ("Cancelled at:"). Such an end
  starts a new session. Any other end, or a heartbeat not answered in time, is a
  finding;
- at every RESOURCE_EVERY-th heartbeat F11 makes the measuring hooks of zclient_bench
  report memory and GDI/USER object counts (as the soak reads them); each must stay
  under its limit in BAND.

Every run prints its seed. On a finding the blocks of the failing session are saved
(DIR/finding-N.json, replayable, and the exact bytes in DIR/finding-N.bin), and a
minimised stream (blocks dropped while the same kind of failure still shows) in
DIR/finding-N.min.json. The exit code is 0 without finding, 1 with one, 2 on a usage
or set-up error.

Needs DISPLAY and WINEPREFIX with a running wineserver (run.sh sets them up), and
the programs: ZEMRA_PROGRAM_zclient_bench / ZEMRA_PROGRAM_zclient_functions, else the
Windows build that ZEMRA_WINDOWS names (win64 by default); ZEMRA_WINE is the loader.
"""

import argparse
import base64
import json
import math
import os
import random
import re
import select
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tools", "termserver"))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e", "harness"))

import wire  # noqa: E402
import zemra_e2e  # noqa: E402

HEARTBEAT_EVERY = 1           # fuzz blocks between two heartbeats
HEARTBEAT_LIMIT = 45.0        # seconds a heartbeat may take, answering included
STALL_AFTER = 1.0             # seconds before the fuzzer starts answering what waits
RESOURCE_EVERY = 10           # heartbeats between two resource readings
BAND = {"private": 512 * 2**20, "gdi": 3000, "user": 1500, "handles": 2000}
LOGIN_WAIT = 60.0
HEARTBEAT_CODES = range(900, 1000)  # key codes that only heartbeats send

# What the fuzzer never calls, and why. Everything else the program registers is in.
EXCLUDED = {
    "QUIT": "ends the program by design",
    "__QUIT": "ends the program by design",
    "MAIN": "starts a new login to an address of its arguments (traffic off this host)",
    "TRMSERVESERVER": "connects to an address of its arguments (traffic off this host)",
    "INETCONNECT": "connects to an address of its arguments (traffic off this host)",
    "INETGETHOSTS": "resolves a host name (traffic off this host)",
    "INETGETALIAS": "resolves a host name (traffic off this host)",
    "INETDNS": "resolves a host name (traffic off this host)",
    # Socket support released under a live session: the terminal connection can never
    # send or receive again, and its error code (10093) is none that ends the session.
    "INETCLEANUP": "releases socket support, so the session can never be heard again",
}
# Functions that wait for a person without end whatever the fuzzer presses; filled
# from what the runs show.
WAITS_FOR_A_PERSON = {}
# Functions that hide, minimise or move away the console: an alert in a console that
# is hidden or far off the screen waits for a person who cannot see it (nor can the
# fuzzer focus it). The grammar calls them only alone, as the last command of a block,
# and the heartbeat after every block shows the console again at the screen's corner.
HIDE_THE_CONSOLE = {"WVT_HIDE", "WVT_MINIMIZE", "WVT_SHOWWINDOW", "WVT_SETWINDOWPOS"}


# ---------------------------------------------------------------------------------
# Programs


def _build_dir():
    return os.path.join(ROOT, "build", os.environ.get("ZEMRA_WINDOWS") or "win64")


def program_path(target, subdir):
    given = os.environ.get("ZEMRA_PROGRAM_" + target)
    path = given or os.path.join(_build_dir(), subdir, target + ".exe")
    if not os.path.exists(path):
        raise SystemExit(f"session fuzzer: {path} not found (build the target {target})")
    return os.path.abspath(path)


def wine_loader():
    given = os.environ.get("ZEMRA_WINE")
    if given:
        return given
    return "/usr/lib/wine/wine64" if (os.environ.get("ZEMRA_WINDOWS") or "win64") == "win64" \
        else "wine"


def registered_functions():
    """The script functions the program registers, from the program's own tables."""
    exe = program_path("zclient_functions", os.path.join("tools", "fuzz", "session"))
    env = dict(os.environ, WINEDEBUG="-all")
    result = subprocess.run([wine_loader(), exe], stdin=subprocess.DEVNULL, capture_output=True,
                            env=env, timeout=120)
    if result.returncode != 0:
        raise SystemExit(f"session fuzzer: zclient_functions failed ({result.returncode}): "
                         f"{result.stderr.decode('latin-1')[-2000:]}")
    names = []
    for line in result.stdout.decode("latin-1").splitlines():
        name = line.split("\t")[0].strip()
        if name:
            names.append(name)
    if len(names) < 50:
        raise SystemExit(f"session fuzzer: only {len(names)} functions listed")
    return names


# ---------------------------------------------------------------------------------
# The grammar of blocks

NUMBERS = ["0", "1", "-1", "2", "3", "7", "13", "24", "25", "79", "80", "255", "256", "1000",
           "1101", "5001", "5002", "32767", "-32768", "65535", "65536", "2147483647",
           "-2147483648", "2147483648", "4294967295", "4294967296", "9007199254740993",
           "(10^308)", "(-10^308)", "0.5", "-0.0", "(10^-320)", "0x7FFFFFFF", "0xFFFFFFFF",
           "-99999999"]
# Infinities and NaN (the language has no exponent literals), and divisions by zero.
INFINITY = "(10^308*10^308)"
SPECIAL = [INFINITY, "(-" + INFINITY + ")", f"({INFINITY}-{INFINITY})", "(0/0)", "(1/0)"]
# Arguments held within bounds, and why: the function waits as long as it is told.
BOUNDED_ARGUMENTS = {
    # TONE(frequency, duration in ticks of 1/18.2 s) lasts as long as it is asked to.
    "TONE": {2: ["0", "1", "18", "-5", "0.5", SPECIAL[2], "NIL", "\"x\""]},
}
# Numbers that look like handles: small object ids, timer ids, the typical first
# window and GDI handles of a Wine process.
HANDLES = ["1", "2", "3", "4", "5", "10", "100", "5001", "5020", "0x10020", "0x10022", "0x20024",
           "0x1002E", "0x30026", "0x40028", "0x0401000A", "0x0A010000"]
MEMVARS = ["ZH1", "ZH2", "ZH3", "ZH4", "ZH5", "ZH6"]
WORDS = ["", "a", "W+/B", "N/W", "*", "%s%s%n%x", "Courier New", "Terminal", "&", "{|| 1}",
         "TRUE", "1;2;3", "0;72;W+/B", "|/END", "C:\\", "Z:\\tmp", "*.*", "Text Files|*.txt",
         "\\\\?\\", "..", "CON", "NUL", "1101", "Arial", "THUD", "ZZZ"]
HUGE = ["SPACE(65536)", "SPACE(1000000)", "REPLICATE(\"ab\", 100000)", "SPACE(16777216)",
        "REPLICATE(CHR(0), 70000)", "REPLICATE(\"%s\", 50000)"]


def _random_text(rng):
    length = rng.choice([1, 2, 5, 20, 80, 300, 2000])
    alphabet = [chr(c) for c in range(1, 256) if chr(c) not in "\"\r\n"]
    text = "".join(rng.choice(alphabet) for _ in range(length))
    return text.replace("|/END\\|", "|/E")


def _quoted(text):
    return '"' + text.replace('"', "") + '"'


class Grammar:
    def __init__(self, names, rng):
        self.names = [name for name in names if name not in EXCLUDED
                      and name not in WAITS_FOR_A_PERSON and name not in HIDE_THE_CONSOLE]
        self.hiding = [name for name in names if name in HIDE_THE_CONSOLE]
        self.rng = rng
        self.called = {}   # name -> calls in blocks known to have run (a heartbeat followed)
        self.pending = []  # (name, argument kinds) sent since the last answered heartbeat
        self.good = {}     # name -> argument kinds that ran without an error
        self.bad = {}      # name -> argument kinds of a call that an error named

    # Kinds of argument with their shares of a random pick.
    KINDS = [("nil", 5), ("logical", 3), ("number", 35), ("special", 3), ("handle", 8),
             ("memvar", 5), ("param", 1), ("word", 25), ("text", 3), ("huge", 1),
             ("array", 3), ("block", 2), ("integer", 5), ("real", 2), ("call", 3)]

    def kind(self):
        total = sum(share for _, share in self.KINDS)
        pick = self.rng.uniform(0, total)
        for kind, share in self.KINDS:
            pick -= share
            if pick <= 0:
                return kind
        return "number"

    def value(self, depth=0, kind=None):
        rng = self.rng
        kind = kind or self.kind()
        if kind == "nil":
            return "NIL"
        if kind == "logical":
            return rng.choice([".T.", ".F."])
        if kind == "special":
            return rng.choice(SPECIAL)
        if kind == "handle":
            return rng.choice(HANDLES)
        if kind == "memvar":
            return rng.choice(MEMVARS)
        if kind == "param":
            return "v"
        if kind == "word":
            return _quoted(rng.choice(WORDS))
        if kind == "text":
            return _quoted(_random_text(rng))
        if kind == "huge":
            return rng.choice(HUGE)
        if kind == "array" and depth < 3:
            return "{" + ", ".join(self.value(depth + 1) for _ in range(rng.randrange(0, 5))) + "}"
        if kind == "block" and depth < 3:
            params = rng.choice(["", "a", "a, b"])
            return "{|" + params + "| " + self.value(depth + 1) + "}"
        if kind == "integer":
            return str(rng.randrange(-2**31, 2**31))
        if kind == "real":
            return f"{rng.uniform(-1e6, 1e6):.6f}"
        if kind == "call" and depth < 2:
            return self.call(depth + 1)
        return rng.choice(NUMBERS)

    def call(self, depth=0, name=None):
        """A call of a registered function. Three calls in four reuse kinds of arguments
        that the function took without an error before (so that a session lives long
        enough to reach state), the rest are drawn afresh."""
        rng = self.rng
        name = name or rng.choice(self.names)
        good = self.good.get(name)
        if good and rng.random() < 0.75:
            kinds = list(rng.choice(good))
        else:
            for _ in range(5):  # kinds that failed in this function before are drawn again
                count = rng.choice([0, 1, 1, 2, 2, 2, 3, 3, 4, 6])
                kinds = [self.kind() for _ in range(count)]
                while kinds and rng.random() < 0.1:
                    kinds[rng.randrange(len(kinds))] = "omitted"
                if tuple(kinds) not in self.bad.get(name, ()):
                    break
        args = ["" if kind == "omitted" else self.value(depth, kind) for kind in kinds]
        for position, choices in BOUNDED_ARGUMENTS.get(name, {}).items():
            if len(args) >= position:
                args[position - 1] = rng.choice(choices)
        self.pending.append((name, tuple(kinds)))
        return f"{name}({', '.join(args)})"

    def confirm(self, ran, failed=None):
        """The calls sent since the last heartbeat ran (a heartbeat came back) or not;
        failed names the function an error ended the session in."""
        for name, kinds in self.pending:
            if name == failed:
                self.bad.setdefault(name, set()).add(kinds)
        if ran:
            for name, kinds in self.pending:
                self.called[name] = self.called.get(name, 0) + 1
                known = self.good.setdefault(name, [])
                if kinds not in known and len(known) < 20:
                    known.append(kinds)
        self.pending.clear()

    def expression(self):
        rng = self.rng
        call = self.call()
        if rng.random() < 0.25:
            return f"{rng.choice(MEMVARS)} := {call}"
        return call

    def code_block(self):
        return ", ".join(self.expression() for _ in range(self.rng.choice([1, 1, 1, 1, 2])))

    # -- the other commands ------------------------------------------------------

    def coordinate(self, high):
        rng = self.rng
        if rng.random() < 0.8:
            return str(rng.randrange(0, high))
        return rng.choice(["-1", "-5", str(high), str(high + 7), "99999", "2147483647",
                           "-2147483648", "", "x", "1e9", " 3"])

    def scr(self):
        rng = self.rng
        top, left = rng.randrange(0, 25), rng.randrange(0, 80)
        bottom = min(24, top + rng.randrange(0, 25))
        right = min(79, left + rng.randrange(0, 80))
        fields = [str(top), str(left), str(bottom), str(right)]
        if rng.random() < 0.3:
            fields = [self.coordinate(25), self.coordinate(80), self.coordinate(25),
                      self.coordinate(80)]
        cells = max(1, (bottom - top + 1) * (right - left + 1))
        shape = rng.random()
        if shape < 0.1:
            count = rng.choice([0, 1, cells - 1, cells + 1, cells * 3])
        else:
            count = cells
        chars = bytes(rng.randrange(256) for _ in range(min(count, 4000)))
        attrs = bytes(rng.randrange(256) for _ in range(min(count, 4000)))
        try:
            char_stream = wire._compress_safely(chars, wire._SCR_FORBIDDEN)
            attr_stream = wire._compress_safely(attrs, wire._SCR_FORBIDDEN)
        except wire.WireError:
            char_stream, attr_stream = b"x", b"y"
        plane = rng.random()
        if plane < 0.1:
            char_stream = bytes(rng.randrange(256) for _ in range(rng.randrange(0, 60)))
        elif plane < 0.2:
            char_stream = char_stream[:rng.randrange(0, len(char_stream) + 1)]
        elif plane < 0.3:
            attr_stream = attr_stream[:rng.randrange(0, len(attr_stream) + 1)]
        elif plane < 0.35:
            attr_stream = b""
        length = len(char_stream)
        if rng.random() < 0.1:
            length = rng.choice([0, -1, length + 5, length * 2, 10**9])
        header = ";".join(fields + [str(length)])
        if rng.random() < 0.05:
            header = ";".join(fields[:rng.randrange(0, 4)])
        payload = header.encode("latin-1") + wire.SEPARATOR + char_stream + attr_stream
        if rng.random() < 0.95:
            payload += wire.SEPARATOR
        return wire.command("SCR", _framed(payload))

    def crs(self):
        rng = self.rng
        fields = [self.coordinate(25), self.coordinate(80),
                  rng.choice(["0", "1", "2", "3", "4", "5", "-1", "99", "x"])]
        if rng.random() < 0.05:
            fields = fields[:rng.randrange(0, 3)]
        return wire.command("CRS", ";".join(fields))

    def music(self):
        rng = self.rng
        word = rng.choice(["THUD", "CHARGE", "BEEP", "", "X", "1;2;3", "440;1", "THUD THUD",
                           _random_text(rng)[:40]])
        return wire.command("MUSIC", _framed(word.encode("latin-1")))

    def clock(self):
        rng = self.rng
        if rng.random() < 0.5:
            return wire.command("CLK_ONOFF", rng.choice(["TRUE", "FALSE", "true", "TRUE ", ""]))
        info = ";".join([self.coordinate(25), self.coordinate(80),
                         rng.choice(["W+/B", "N/W", "x", "", "R*/G+", "W+/B,N/W"])])
        if rng.random() < 0.1:
            info = info.split(";")[0]
        return wire.command("CLK_INFO", info)

    def blk(self):
        return wire.command("BLK", _framed(self.code_block().encode("latin-1")))

    def fuzz_block(self):
        rng = self.rng
        commands = []
        for _ in range(rng.choice([1, 1, 1, 1, 2])):
            pick = rng.random()
            if pick < 0.55:
                commands.append(self.blk())
            elif pick < 0.72:
                commands.append(self.scr())
            elif pick < 0.82:
                commands.append(self.crs())
            elif pick < 0.87:
                commands.append(self.music())
            elif pick < 0.95:
                commands.append(self.clock())
            elif pick < 0.97:
                commands.append(wire.command("ID", "x"))
            else:
                commands.append(wire.command(rng.choice(["ZZ", "scr", "B", " "]), "junk"))
        if self.hiding and rng.random() < 0.01:
            kinds_call = self.call(depth=2, name=rng.choice(self.hiding))
            commands.append(wire.command("BLK", kinds_call))
        body = b"".join(commands)
        if rng.random() < 0.02:
            body = b" " + body  # dropped whole by the client
        return body + wire.MARKER


def _framed(payload):
    """The payload with the block end marker taken out, so that a block stays one block."""
    while wire.MARKER in payload:
        payload = payload.replace(wire.MARKER, b"|/END")
    return payload


def heartbeat_block(code):
    return wire.command("BLK", f"WVT_SHOW(), WVT_SETWINDOWPOS(0, 0), WVT_KEY({code})") + wire.MARKER


def start_block():
    """The first block of every session: the memory variables the grammar reads."""
    return wire.command("BLK", ", ".join(f"{name} := NIL" for name in MEMVARS)) + wire.MARKER


# ---------------------------------------------------------------------------------
# One session


class Finding(Exception):
    def __init__(self, kind, detail):
        super().__init__(f"{kind}: {detail}")
        self.kind = kind
        self.detail = detail


class DesignedEnd(Exception):
    pass


class X:
    """The visible top-level windows of the display (the fuzzer's own display)."""

    @staticmethod
    def windows():
        result = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "."],
                                stdin=subprocess.DEVNULL, capture_output=True, text=True)
        return [int(w) for w in result.stdout.split()]

    @staticmethod
    def keys(window, *keys):
        subprocess.run(["xdotool", "windowfocus", "--sync", str(window)],
                       stdin=subprocess.DEVNULL, capture_output=True, timeout=10)
        subprocess.run(["xdotool", "key", "--clearmodifiers", "--delay", "20", *keys],
                       stdin=subprocess.DEVNULL, capture_output=True, timeout=20)


    @staticmethod
    def click_close_box(window):
        """A click on the close box, at the top right of the frame that Wine draws."""
        result = subprocess.run(["xdotool", "getwindowgeometry", "--shell", str(window)],
                                stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                timeout=10)
        geometry = dict(line.split("=", 1) for line in result.stdout.split() if "=" in line)
        x = int(geometry["X"]) + int(geometry["WIDTH"]) - 14
        y = int(geometry["Y"]) + 14
        subprocess.run(["xdotool", "mousemove", "--sync", str(x), str(y), "click", "1",
                        "mousemove", "1279", "1023"],
                       stdin=subprocess.DEVNULL, capture_output=True, timeout=10)


class Session:
    """The client from its start to its end, and the server side of its connections."""

    def __init__(self, exe, out, stats, log):
        self.exe = exe
        self.out = out
        self.stats = stats
        self.log = log
        self.sent = []  # items of this session: {"block": bytes, "heartbeat": code or None}
        self.keys = []
        self._keys_lock = threading.Lock()
        self._listen = []
        self.console = None
        self.app = None
        self.answered = False  # the fuzzer pressed Enter at a stall (Quit of an alert)
        # A block put keys into the type-ahead buffer (KEYBOARD, __KEYBOARD): the alert
        # reads those too, so it may have been answered with Quit by them.
        self.typed_ahead = False

    def start(self):
        login = socket.socket()
        login.bind(("127.0.0.1", 0))
        login.listen(1)
        terminal = socket.socket()
        terminal.bind(("127.0.0.1", 0))
        terminal.listen(1)
        self._listen = [login, terminal]
        self.workdir = tempfile.mkdtemp(prefix="session-fuzz-")
        # Windows on the display before the program started are not the program's.
        self.foreign = set(X.windows())
        self.app = zemra_e2e.WineApp(self.exe, ["127.0.0.1", str(login.getsockname()[1]), "app"],
                                     cwd=self.workdir, debug=False)
        self.app.start()
        login.settimeout(LOGIN_WAIT)
        try:
            conn, _ = login.accept()
            conn.settimeout(LOGIN_WAIT)
            line = b""
            while not line.endswith(b"\r\n"):
                data = conn.recv(4096)
                if not data:
                    raise Finding("login", "client closed the login connection")
                line += data
            conn.sendall(b"CONNECT;fuzz;%d\r\n" % terminal.getsockname()[1])
            terminal.settimeout(LOGIN_WAIT)
            self.sock, _ = terminal.accept()
            ack = b""
            while not ack.endswith(b"\r\n"):
                data = conn.recv(4096)
                if not data:
                    break
                ack += data
            conn.close()
        except socket.timeout:
            raise Finding("login", "no login within %d s: %s" % (LOGIN_WAIT, self.tail()))
        self.sock.settimeout(HEARTBEAT_LIMIT)
        self._reader = threading.Thread(target=self._read_keys, daemon=True)
        self._reader.start()
        title = "[ 127.0.0.1 ][ %d ][Secured]" % login.getsockname()[1]
        self.console = zemra_e2e.find_window(title, 60).id
        self.send(start_block())
        return self

    def _read_keys(self):
        pending = b""
        while True:
            try:
                ready, _, _ = select.select([self.sock], [], [], 0.2)
                if not ready:
                    if self.sock.fileno() < 0:
                        return
                    continue
                data = self.sock.recv(65536)
            except (OSError, ValueError):
                return
            if not data:
                return
            pending += data
            while b"\r\n" in pending:
                line, pending = pending.split(b"\r\n", 1)
                with self._keys_lock:
                    self.keys.append(line.decode("latin-1"))

    def tail(self):
        try:
            return self.app.stderr()[-1500:]
        except Exception:  # noqa: BLE001 - only for a message
            return ""

    def send(self, block, heartbeat=None):
        self.sent.append({"block": block, "heartbeat": heartbeat})
        if b"KEYBOARD(" in block:
            self.typed_ahead = True
        try:
            self.sock.sendall(block)
        except (socket.timeout, OSError) as error:
            self.check_end()
            raise Finding("hang", f"client takes no more bytes ({error})")

    def check_end(self):
        """Raises DesignedEnd or Finding when the program has ended."""
        if self.app.running():
            return
        code = self.app.wait(5)
        err = self.app.stderr()
        if code == 1 and "Called from " in err and (self.answered or self.typed_ahead):
            self.stats["designed_quits"] += 1
            errors = re.findall(r"(?:Error|Warning) [^\r\n]*", err)
            self.end_reason = errors[-1] if errors else "Quit"
            raise DesignedEnd()
        if "Cancelled at: " in err and code in (0, 1):
            self.stats["designed_cancels"] += 1
            self.end_reason = "cancel"
            raise DesignedEnd()
        raise Finding("exit", f"program ended with exit code {code} ({code & 0xFFFFFFFF:#x}); "
                              f"error output: {err[-1500:]}")

    def heartbeat(self, code, resources=False):
        with self._keys_lock:
            seen = len(self.keys)
        self.send(heartbeat_block(code), heartbeat=code)
        sent_at = time.monotonic()
        step = 0
        next_action = sent_at + STALL_AFTER
        while True:
            with self._keys_lock:
                fresh = self.keys[seen:]
            if str(code) in fresh:
                self.stats["heartbeats"] += 1
                break
            self.check_end()
            now = time.monotonic()
            if now - sent_at > HEARTBEAT_LIMIT:
                raise Finding("hang", f"heartbeat {code} not answered in {HEARTBEAT_LIMIT:.0f} s")
            if now >= next_action:
                self.answer_what_waits(step)
                step += 1
                next_action = time.monotonic() + 0.5
            time.sleep(0.02)
        if step:
            self.stats["stalls_answered"] += 1
        if resources:
            self.read_resources()

    def answer_what_waits(self, step):
        """One step of answering what waits for a person: alerts, dialogs, forms.

        Other windows of the program (message boxes, dialogs, file dialogs) get Esc,
        then Enter, then Alt+F4. The console gets what the handler's alert takes:
        "d" (Default) first, "r" (Retry) next, and after those Esc for the field-entry
        form and Enter, which takes the alert's first choice, Quit. A console that still
        waits after three rounds of those waits for what no key ends (a key read whose
        event mask selects no key): a person would close it, so every fourth step from
        then on its close box is clicked, and the program is cancelled.
        """
        others = [w for w in X.windows() if w != self.console and w not in self.foreign]
        try:
            for window in others:
                X.keys(window, ("Escape", "Return", "alt+F4")[min(step, 5) % 3])
            if others and step < 3:
                return
            console_keys = ["d", "r", "Escape", "Return"]
            key = console_keys[step % len(console_keys)]
            if step >= 12 and step % 4 == 0:
                X.click_close_box(self.console)
                return
            if key == "Return":
                self.answered = True
            X.keys(self.console, key)
        except subprocess.TimeoutExpired:
            pass

    def read_resources(self):
        before = self.app.stderr().count("bench-resources ")
        X.keys(self.console, "F11")
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            err = self.app.stderr()
            found = re.findall(r"bench-resources gdi=(\d+) user=(\d+) private=(\d+) "
                               r"workingset=(\d+) handles=(\d+)", err)
            if len(found) > before:
                gdi, user, private, workingset, handles = (int(x) for x in found[-1])
                reading = {"gdi": gdi, "user": user, "private": private, "handles": handles}
                self.stats["readings"] += 1
                for key, value in reading.items():
                    self.stats["peak_" + key] = max(self.stats["peak_" + key], value)
                    if value > BAND[key]:
                        raise Finding("band", f"{key} {value} over {BAND[key]}")
                return
            self.check_end()
            time.sleep(0.1)

    def stop(self):
        for sock in self._listen + [getattr(self, "sock", None)]:
            if sock:
                try:
                    sock.close()
                except OSError:
                    pass
        if self.app:
            self.app.kill()
            with open(os.path.join(self.out, "last-session-stderr.txt"), "w",
                      encoding="latin-1") as handle:
                try:
                    handle.write(self.app.stderr()[-20000:])
                except OSError:
                    pass
            self.app.__exit__(None, None, None)
        shutil.rmtree(getattr(self, "workdir", ""), ignore_errors=True)


def new_stats():
    return {"sessions": 0, "blocks": 0, "commands": 0, "calls": 0, "heartbeats": 0,
            "stalls_answered": 0, "designed_quits": 0, "designed_cancels": 0, "readings": 0,
            "peak_private": 0, "peak_gdi": 0, "peak_user": 0, "peak_handles": 0}


def play(items, exe, out, stats, log, deadline=None, fresh_items=None, grammar=None):
    """Plays a list of items in one session or more; returns None or the Finding.

    items: saved items to send in order (replay); fresh_items: a generator of new items
    (a run), used once items are exhausted. A designed end starts a new session and
    goes on with the next item. The grammar's calls count as reached once a heartbeat
    after them has come back.
    """

    def confirm(ran, failed=None):
        if grammar:
            grammar.confirm(ran, failed)

    queue = list(items)
    heartbeat_index = 0
    while True:
        session = Session(exe, out, stats, log)
        try:
            session.start()
            stats["sessions"] += 1
            since_heartbeat = 0
            while True:
                if deadline and time.monotonic() > deadline:
                    session.heartbeat(HEARTBEAT_CODES[heartbeat_index % len(HEARTBEAT_CODES)])
                    return None, session
                if queue:
                    item = queue.pop(0)
                elif fresh_items:
                    item = next(fresh_items)
                else:
                    session.heartbeat(HEARTBEAT_CODES[heartbeat_index % len(HEARTBEAT_CODES)])
                    return None, session
                if item["heartbeat"] is not None:
                    heartbeat_index += 1
                    session.heartbeat(item["heartbeat"],
                                      resources=heartbeat_index % RESOURCE_EVERY == 0)
                    confirm(True)
                    since_heartbeat = 0
                    continue
                session.send(item["block"])
                stats["blocks"] += 1
                stats["commands"] += item["block"].count(b"</") - item["block"].count(b"</E?>")
                since_heartbeat += 1
                if fresh_items is not None and not queue and since_heartbeat >= HEARTBEAT_EVERY:
                    queue.append({"block": None, "heartbeat":
                                  HEARTBEAT_CODES[(heartbeat_index + 1) % len(HEARTBEAT_CODES)]})
                time.sleep(0.012)
        except DesignedEnd:
            reason = getattr(session, "end_reason", "")
            confirm(False, reason.rsplit(": ", 1)[-1] if ": " in reason else None)
            log(f"designed end after {len(session.sent)} blocks "
                f"({getattr(session, 'end_reason', '')}); new session")
            session.stop()
            continue
        except Finding as finding:
            confirm(False)
            finding.session = session
            finding.stderr = session.tail()
            session.stop()
            return finding, session
        finally:
            if session.app and session.app.running():
                session.stop()


def fresh(grammar):
    while True:
        yield {"block": grammar.fuzz_block(), "heartbeat": None}


def save_stream(path, items, meta):
    data = {"meta": meta, "items": [
        {"block": base64.b64encode(item["block"]).decode("ascii") if item["block"] else None,
         "text": item["block"].decode("latin-1") if item["block"] else None,
         "heartbeat": item["heartbeat"]} for item in items]}
    with open(path, "w", encoding="utf-8") as handle:
        json.dump(data, handle, indent=1)
    with open(path[:-len(".json")] + ".bin", "wb") as handle:
        handle.write(b"".join(item["block"] or b"" for item in items))


def load_stream(path):
    with open(path, encoding="utf-8") as handle:
        data = json.load(handle)
    return [{"block": base64.b64decode(item["block"]) if item["block"] else None,
             "heartbeat": item["heartbeat"]} for item in data["items"]]


def normalise(items):
    """Items as a replay sends them: every heartbeat item carries its block."""
    return [{"block": item["block"] or heartbeat_block(item["heartbeat"]),
             "heartbeat": item["heartbeat"]} for item in items]


def minimise(items, exe, out, kind, budget, log):
    """Drops fuzz blocks (never the heartbeats after them) while the failure still shows."""
    stop = time.monotonic() + budget
    current = list(items)

    def fails(candidate):
        stats = new_stats()
        finding, _ = play(candidate + [{"block": None, "heartbeat": 999}], exe, out, stats, log)
        return finding is not None and finding.kind == kind

    chunk = max(1, len(current) // 2)
    while chunk >= 1 and time.monotonic() < stop:
        index = 0
        changed = False
        while index < len(current) and time.monotonic() < stop:
            candidate = current[:index] + current[index + chunk:]
            dropped = current[index:index + chunk]
            if candidate and all(item["heartbeat"] is None for item in dropped) and fails(candidate):
                current = candidate
                changed = True
                log(f"minimise: {len(current)} items")
            else:
                index += chunk
        if not changed:
            chunk //= 2
    return current


def report(stats, grammar, started):
    reached = len(grammar.called) if grammar else 0
    return (f"blocks sent {stats['blocks']}, commands {stats['commands']}, functions called "
            f"{sum(grammar.called.values()) if grammar else 0}, distinct functions reached "
            f"{reached} of {len(grammar.names) if grammar else 0}, heartbeats answered "
            f"{stats['heartbeats']}, stalls answered {stats['stalls_answered']}, sessions "
            f"{stats['sessions']} (designed ends: {stats['designed_quits']} Quit, "
            f"{stats['designed_cancels']} cancel), resource readings {stats['readings']}, peak "
            f"private {stats['peak_private'] / 2**20:.1f} MiB, peak GDI {stats['peak_gdi']}, "
            f"peak USER {stats['peak_user']}, peak handles {stats['peak_handles']}, "
            f"{time.monotonic() - started:.0f} s")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    sub = parser.add_subparsers(dest="mode", required=True)
    run_parser = sub.add_parser("run")
    run_parser.add_argument("seconds", type=float)
    run_parser.add_argument("--seed", type=int)
    for p in (run_parser, sub.add_parser("replay"), sub.add_parser("minimise")):
        p.add_argument("--out", default=None)
        if p is not run_parser:
            p.add_argument("stream")
            p.add_argument("--budget", type=float, default=900)
    args = parser.parse_args()
    out = args.out or tempfile.mkdtemp(prefix="session-fuzz-out-")
    os.makedirs(out, exist_ok=True)

    def log(text):
        print(f"session fuzzer: {text}", flush=True)

    exe = program_path("zclient_bench", os.path.join("tools", "bench", "client"))
    stats = new_stats()
    started = time.monotonic()
    if args.mode in ("replay", "minimise"):
        items = normalise(load_stream(args.stream))
        finding, _ = play(items, exe, out, stats, log)
        if finding is None:
            log(f"replay of {len(items)} items: no finding; {report(stats, None, started)}")
            return 0
        log(f"replay: finding {finding}")
        if args.mode == "minimise":
            small = minimise(items, exe, out, finding.kind, args.budget, log)
            path = os.path.join(out, "minimised.json")
            save_stream(path, small, {"kind": finding.kind})
            log(f"minimised to {len(small)} items: {path}")
        return 1

    seed = args.seed if args.seed is not None else random.SystemRandom().randrange(2**31)
    log(f"seed {seed}, {args.seconds:.0f} s, output in {out}")
    names = registered_functions()
    rng = random.Random(seed)
    grammar = Grammar(names, rng)
    log(f"{len(names)} functions registered, {len(grammar.names)} in the grammar; excluded: "
        + ", ".join(f"{name} ({why})" for name, why in EXCLUDED.items() if name in names))
    deadline = started + args.seconds
    number = 0
    while True:
        finding, session = play([], exe, out, stats, log, deadline=deadline, fresh_items=fresh(grammar),
                                grammar=grammar)
        if finding is None:
            break
        number += 1
        path = os.path.join(out, f"finding-{number}.json")
        meta = {"seed": seed, "kind": finding.kind, "detail": finding.detail,
                "stderr": finding.stderr}
        items = normalise(session.sent)
        save_stream(path, items, meta)
        log(f"FINDING {number}: {finding}\n  stream: {path} ({len(items)} items)")
        budget = float(os.environ.get("ZEMRA_FUZZ_MINIMISE_BUDGET", "600"))
        small = minimise(items, exe, out, finding.kind, budget, log)
        small_path = os.path.join(out, f"finding-{number}.min.json")
        save_stream(small_path, small, meta)
        log(f"  minimised: {small_path} ({len(small)} items)")
        log(report(stats, grammar, started))
        return 1
    log("no finding; " + report(stats, grammar, started))
    with open(os.path.join(out, "functions-reached.txt"), "w") as handle:
        for name in sorted(grammar.called):
            handle.write(f"{name}\t{grammar.called[name]}\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
