"""One run of the client under Wine, seen from the server side, and the fuzzer's own
loopback peer for INETCONNECT.

The session sends what the items say, waits for each block's echo and answers what
waits for a person; every end of the program goes to oracles.judge_end with the block
that was running then.
"""

import os
import random
import re
import select
import shutil
import socket
import subprocess
import tempfile
import threading
import time

import models
import oracles
import zemra_e2e

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", "..", ".."))

LOGIN_WAIT = 60.0
STALL_AFTER = 1.0          # seconds before the fuzzer starts answering what waits
BLOCK_LIMIT = 45.0         # seconds a block may take, answering included
OPTIONAL_WAIT = 3.0        # seconds to wait for the echo of a block that may be dropped
OVERSIZED_WAIT = 30.0      # the same for a block over the length limit, or its trace line
END_WAIT = 20.0            # seconds the program may take to end after the peer closed
READING_WAIT = 10.0        # seconds a resource reading may take
CLOSE_BOX_FROM = 12        # answering steps before a close box click, for blocks that wait
TYPE_AHEAD_MEMORY = 3.5    # seconds typed-ahead keys stay (the client empties it every 3 s)
F11 = -40                  # the key code of F11, the measuring hooks' key
KEYS_WAIT = 5.0            # seconds the key lines of typed keys may take
KEYS_SETTLE = 0.3          # and the wait after them for lines that must not come
KEY_GAP = 0.1              # seconds after a key that queues none
ALT_PROBE, ALT_HELD = "z", 300  # a key typed first, and its code when Alt is held
READING = re.compile(r"bench-resources ((?:\w+=\d+ ?)+)")
# Windows of Wine's debugger, which a crash of the program brings up (unless the
# prefix turned its crash dialog off, as run.sh does).
CRASH_WINDOWS = {"Program Error", "Wine Debugger"}
DROP_TRACE = re.compile(r"block dropped")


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


# The harness starts programs with ZEMRA_WINE: the loader of the build being fuzzed.
os.environ.setdefault("ZEMRA_WINE", wine_loader())


def registered_listing():
    """The lister's output: every public function, its module and its signature."""
    exe = program_path("zclient_functions", os.path.join("tools", "fuzz", "session"))
    env = dict(os.environ, WINEDEBUG="-all")
    result = subprocess.run([wine_loader(), exe], stdin=subprocess.DEVNULL, capture_output=True,
                            env=env, timeout=120)
    # Exit code 1 with the whole list: some function has no signature that parses (the
    # lister names them on its error output); the grammar calls those with arguments
    # of any kind.
    if result.returncode not in (0, 1) or not result.stdout.strip():
        raise SystemExit(f"session fuzzer: zclient_functions failed ({result.returncode}): "
                         f"{result.stderr.decode('latin-1')[-2000:]}")
    return result.stdout.decode("latin-1")


class X:
    """The visible top-level windows of the display (the fuzzer's own display)."""

    @staticmethod
    def windows():
        """Named windows at any depth, and the top-level ones without a title too: a
        dialog of an empty title is still a window that waits for an answer."""
        found = []
        for query in (["--name", "."], ["--maxdepth", "1", "--name", ""]):
            result = subprocess.run(["xdotool", "search", "--onlyvisible", *query],
                                    stdin=subprocess.DEVNULL, capture_output=True, text=True)
            found += [int(w) for w in result.stdout.split() if int(w) not in found]
        return found

    @staticmethod
    def name(window):
        result = subprocess.run(["xdotool", "getwindowname", str(window)],
                                stdin=subprocess.DEVNULL, capture_output=True, text=True)
        return result.stdout.strip()

    @staticmethod
    def keys(window, *keys):
        subprocess.run(["xdotool", "windowfocus", "--sync", str(window)],
                       stdin=subprocess.DEVNULL, capture_output=True, timeout=10)
        subprocess.run(["xdotool", "key", "--clearmodifiers", "--delay", "20", *keys],
                       stdin=subprocess.DEVNULL, capture_output=True, timeout=20)

    @staticmethod
    def _click(window, where, button=1):
        result = subprocess.run(["xdotool", "getwindowgeometry", "--shell", str(window)],
                                stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                timeout=10)
        geometry = dict(line.split("=", 1) for line in result.stdout.split() if "=" in line)
        x, y = where(int(geometry["X"]), int(geometry["Y"]), int(geometry["WIDTH"]))
        subprocess.run(["xdotool", "mousemove", "--sync", str(x), str(y), "click", str(button),
                        "mousemove", "1279", "1023"],
                       stdin=subprocess.DEVNULL, capture_output=True, timeout=10)

    @staticmethod
    def click_close_box(window):
        """A click on the close box, at the top right of the frame that Wine draws."""
        X._click(window, lambda x, y, width: (x + width - 14, y + 14))

    @staticmethod
    def click_title(window):
        """A click on the title bar: the window becomes the active one, as a person's
        click makes it when the keyboard focus went astray (no window manager here)."""
        X._click(window, lambda x, y, width: (x + width // 3, y + 10))

    @staticmethod
    def click_inside(window, button=1):
        """A click inside the window, below its title bar (1 left, 2 middle, 3 right,
        4 the wheel; the pointer moves there too): what ends a key read that waits
        for mouse events only."""
        X._click(window, lambda x, y, width: (x + width // 2, y + 120), button)


class Listener:
    """The one peer INETCONNECT may reach: on 127.0.0.1, it sends lines, blocks and
    junk for a few seconds to each connection, reads what comes, and closes."""

    MAX_PEERS = 32

    def __init__(self, rng):
        self.rng = rng
        self.sock = socket.socket()
        self.sock.bind(("127.0.0.1", 0))
        self.sock.listen(16)
        self.port = self.sock.getsockname()[1]
        self.stopping = threading.Event()
        self.peers = threading.Semaphore(self.MAX_PEERS)
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        while not self.stopping.is_set():
            ready, _, _ = select.select([self.sock], [], [], 0.2)
            if not ready:
                continue
            try:
                conn, _ = self.sock.accept()
            except OSError:
                return
            if not self.peers.acquire(blocking=False):
                conn.close()
                continue
            seed = self.rng.randrange(2**31)
            threading.Thread(target=self._serve, args=(conn, random.Random(seed)),
                             daemon=True).start()

    def _serve(self, conn, rng):
        try:
            until = time.monotonic() + rng.uniform(0.2, 4.0)
            conn.setblocking(False)
            while time.monotonic() < until and not self.stopping.is_set():
                pick = rng.random()
                if pick < 0.4:
                    conn.send(b"line %d\r\n" % rng.randrange(1000))
                elif pick < 0.6:
                    conn.send(b"<BLK>1</BLK>|/END\\|")
                elif pick < 0.7:
                    conn.send(bytes(rng.randrange(256) for _ in range(rng.randrange(1, 200))))
                try:
                    conn.recv(65536)
                except (BlockingIOError, OSError):
                    pass
                time.sleep(rng.uniform(0.05, 0.5))
        except OSError:
            pass
        finally:
            conn.close()
            self.peers.release()

    def stop(self):
        self.stopping.set()
        self.sock.close()


class Session:
    """The client from its start to its end, and the server side of its connections."""

    def __init__(self, exe, out, log, loopback_port=None):
        self.exe = exe
        self.out = out
        self.log = log
        self.codes = {}  # key code -> when its line came
        self.lines = []  # the key codes of the lines, in the order they came
        self.checked = {"screens": 0, "screens skipped": 0, "keys": 0, "keys skipped": 0,
                        "keys not reached": 0, "pure calls": 0}
        self._lock = threading.Lock()
        self._listen = []
        self.sock = None
        self.console = None
        self.app = None
        self.peer_closed = False
        self.exit_code_set = False
        self.blocks_run = 0
        self.readings = 0
        self.end_name = None
        self.typing = []  # (time its echo came, typed-ahead text) of recent blocks
        self.workdir = tempfile.mkdtemp(prefix="session-fuzz-")

    # -- start and stop -------------------------------------------------------------

    def start(self):
        login = socket.socket()
        login.bind(("127.0.0.1", 0))
        login.listen(1)
        terminal = socket.socket()
        terminal.bind(("127.0.0.1", 0))
        terminal.listen(1)
        self._listen = [login, terminal]
        self.foreign = set(X.windows())  # windows that were there before are not its
        self.app = zemra_e2e.WineApp(self.exe, ["127.0.0.1", str(login.getsockname()[1]), "app"],
                                     cwd=self.workdir, debug=True)
        self.app.start()
        login.settimeout(LOGIN_WAIT)
        try:
            conn, _ = login.accept()
            conn.settimeout(LOGIN_WAIT)
            line = b""
            while not line.endswith(b"\r\n"):
                data = conn.recv(4096)
                if not data:
                    raise oracles.Finding("login", "client closed the login connection")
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
            raise oracles.Finding("login", f"no login within {LOGIN_WAIT:.0f} s: "
                                           f"{self.output_tail()}")
        self.sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        self.sock.settimeout(BLOCK_LIMIT)
        threading.Thread(target=self._read_keys, daemon=True).start()
        title = "[ 127.0.0.1 ][ %d ][Secured]" % login.getsockname()[1]
        self.console = zemra_e2e.find_window(title, 60).id
        return self

    def _read_keys(self):
        pending = b""
        sock = self.sock
        while True:
            try:
                ready, _, _ = select.select([sock], [], [], 0.2)
                if not ready:
                    if sock.fileno() < 0:
                        return
                    continue
                data = sock.recv(65536)
            except (OSError, ValueError):
                return
            if not data:
                return
            pending += data
            while b"\r\n" in pending:
                line, pending = pending.split(b"\r\n", 1)
                try:
                    code = int(line)
                except ValueError:
                    continue
                with self._lock:
                    self.codes.setdefault(code, time.monotonic())
                    self.lines.append(code)

    def seen(self, code):
        with self._lock:
            return code in self.codes

    def lines_before(self, code):
        """The key codes that came before the first line of `code`."""
        with self._lock:
            return self.lines[:self.lines.index(code)] if code in self.codes else list(self.lines)

    def type_keys(self, keys):
        """Types the keys into the console one at a time (nothing waits for them: the
        client's key timer takes them); their key lines must come, in order, and no
        other. Only while the console is the program's one window (with a dialog up,
        where the keyboard focus goes is the platform's business), and while the
        platform's key state has no Alt held: its file dialog can leave it so (every
        letter typed from then on comes as an Alt one), whatever the client does. A
        "z" typed first tells: its line is 122, or 300 with Alt held, or none where
        the keys reach no window of the program."""
        if any(w != self.console and w not in self.foreign for w in X.windows()):
            self.checked["keys skipped"] += len(keys)
            return
        time.sleep(KEYS_SETTLE)  # the lines of the last answers' keys come meanwhile
        with self._lock:
            start = len(self.lines)
        keys = [ALT_PROBE] + list(keys)
        for key in keys:
            with self._lock:
                before = len(oracles.key_codes(self.lines[start:]))
            X.keys(self.console, key)
            wanted = before + len(models.key_lines([key]))
            deadline = time.monotonic() + (KEYS_WAIT if wanted > before else KEY_GAP)
            while time.monotonic() < deadline:
                self._check_end(None)
                with self._lock:
                    if len(oracles.key_codes(self.lines[start:])) >= wanted and wanted > before:
                        break
                time.sleep(0.01)
            if key == ALT_PROBE:
                with self._lock:
                    probe = oracles.key_codes(self.lines[start:])[:1]
                if probe == [ALT_HELD] or not probe:
                    # Alt is held, or the keys reach no window of the program (the
                    # console minimised, moved off the screen, or its keyboard focus
                    # gone astray): what the platform and the blocks made, not the
                    # client's translation.
                    self.checked["keys skipped" if probe else "keys not reached"] += len(keys) - 1
                    return
        time.sleep(KEYS_SETTLE)
        with self._lock:
            got = oracles.key_codes(self.lines[start:])
        oracles.judge_keys(keys, got)
        self.checked["keys"] += len(keys) - 1

    def output(self):
        try:
            return self.app.stderr()
        except OSError:
            return ""

    def output_tail(self):
        return self.output()[-3000:] if self.app else ""

    def stop(self):
        for sock in self._listen + [self.sock]:
            if sock:
                try:
                    sock.close()
                except OSError:
                    pass
        if self.app:
            self.app.kill()
            with open(os.path.join(self.out, "last-session-stderr.txt"), "w",
                      encoding="latin-1") as handle:
                handle.write(self.output()[-20000:])
            self.app.__exit__(None, None, None)
        shutil.rmtree(self.workdir, ignore_errors=True)

    # -- sending and waiting ----------------------------------------------------------

    def transmit(self, sends):
        for send in sends:
            try:
                if send.data:
                    self.sock.sendall(send.data)
            except (socket.timeout, OSError) as error:
                # The program may be ending by design (a cancel key typed ahead, the
                # handler's Quit) and have closed its end first: its end is judged.
                deadline = time.monotonic() + END_WAIT
                while self.app.running() and time.monotonic() < deadline:
                    time.sleep(0.05)
                self._check_end(None)
                raise oracles.Finding("hang", f"client takes no more bytes ({error})")
            if send.pause:
                time.sleep(send.pause)
            if send.close:
                self.peer_closed = True
                self.sock.close()

    def _typed_recently(self, block):
        now = time.monotonic()
        recent = [text for when, text in self.typing if now - when < TYPE_AHEAD_MEMORY]
        return " ".join(recent + ([block.typed_ahead] if block is not None else []))

    def _check_end(self, block, answered_quit=False, clicked_close=False):
        """Raises DesignedEnd or Finding when the program has ended."""
        if self.app.running():
            return
        code = self.app.wait(5)
        end = oracles.End(code, self.output(), block, peer_closed=self.peer_closed,
                          answered_quit=answered_quit, clicked_close=clicked_close,
                          typed_ahead=self._typed_recently(block).strip(),
                          exit_code_set=self.exit_code_set)
        name, error_line = oracles.judge_end(end)
        raise oracles.DesignedEnd(name, block, error_line, oracles.call_stack(end.output))

    def wait_for(self, blocks, required=True, oversized=False, judge_screens=True):
        """Waits for the echoes of the blocks in order, answering what waits; the blocks
        whose echo came. A required echo that does not come is a finding, and so is,
        in a block that ran (and was sent whole, when `judge_screens`), a screen region
        whose cells the client read back other than the fuzzer decoded them, and a
        pure call that answered other than the fuzzer's model."""
        ran = []
        for block in blocks:
            # A block that may have set the error level gives the exit code its value.
            self.exit_code_set |= "ERRORLEVEL" in block.names()
            if self._wait_echo(block, required and not block.cut_short, oversized):
                ran.append(block)
                self.blocks_run += 1
                if block.typed_ahead:
                    self.typing.append((time.monotonic(), block.typed_ahead))
                for probe in block.probes:
                    oracles.judge_probe(probe, self.seen(probe.code_true))
                    self.checked["pure calls"] += probe.pure and (
                        self.seen(probe.code_true) or self.seen(probe.code_false))
                if judge_screens and block.screens:
                    checked, skipped = oracles.judge_screens(block, self.lines_before(block.echo))
                    self.checked["screens"] += checked
                    self.checked["screens skipped"] += skipped
            fatal = oracles.scan_output(self.output())
            if fatal:
                raise fatal
        return ran

    def _wait_echo(self, block, required, oversized):
        sent_at = time.monotonic()
        limit = BLOCK_LIMIT if required else OVERSIZED_WAIT if oversized else OPTIONAL_WAIT
        step = 0
        answered_quit = clicked_close = False
        traces = len(self.app.debug_lines()) if oversized else 0
        next_action = sent_at + STALL_AFTER
        next_trace_look = sent_at
        while not self.seen(block.echo):
            self._check_end(block, answered_quit, clicked_close)
            now = time.monotonic()
            if oversized and now >= next_trace_look:
                next_trace_look = now + 0.5
                if any(DROP_TRACE.search(line) for line in self.app.debug_lines()[traces:]):
                    return False
            if now - sent_at > limit:
                if oversized:
                    raise oracles.Finding("drop", f"block {block.seq} over the length limit "
                                                  f"neither ran nor left a trace line")
                if not required:
                    return False
                raise oracles.Finding("hang", f"block {block.seq} not done in {limit:.0f} s")
            if now >= next_action:
                quit_key, clicked = self.answer_what_waits(step, block)
                answered_quit |= quit_key
                clicked_close |= clicked
                step += 1
                next_action = time.monotonic() + 0.5
            time.sleep(0.005)
        return True

    def answer_what_waits(self, step, block):
        """One step of answering what waits for a person: (Enter went to the console,
        the close box was clicked).

        Other windows of the program (message boxes, dialogs, file dialogs) get Esc,
        then Enter, then Alt+F4. The console gets what the handler's alert takes:
        "d" (Default) first, "r" (Retry) next, and after those Esc for the field-entry
        form and Enter, which takes the alert's first choice, Quit. A block that called
        a function that waits for a person gets a click inside the console every
        fourth step from the second round on, of the middle, right, wheel and left
        button in turn (a key read may wait for events of one button only, with the
        close item greyed); if it still waits after three rounds, its close box is
        clicked every fourth step, as a person would; no other block does.
        """
        others = [w for w in X.windows() if w != self.console and w not in self.foreign]
        self._note(f"block {block.seq if block else '-'} step {step}: other windows {others}")
        for window in others:
            if X.name(window) in CRASH_WINDOWS:
                X.keys(window, "Return")  # closes it: the debugger ends the program
                raise oracles.Finding("crash", f"the platform's crash dialog came up in block "
                                               f"{block.seq if block else '-'}: "
                                               f"{self.output_tail()[-600:]}")
        try:
            other_key = ("Escape", "Return", "alt+F4")[min(step, 5) % 3]
            for window in others:
                X.keys(window, other_key)
            # Keys meant for another window land in the console when the focus does not
            # move there: an Enter anywhere may have taken the alert's Quit.
            if others and step < 3:
                return other_key == "Return", False
            if block is not None and block.waits_for_person and step >= CLOSE_BOX_FROM \
                    and step % 4 == 0:
                X.click_close_box(self.console)
                return False, True
            key = ["d", "r", "Escape", "Return"][step % 4]
            if step >= 4 and step % 4 == 0:
                X.click_title(self.console)
            # A key read that waits for mouse events only takes no key: a person clicks.
            if block is not None and block.waits_for_person and step >= 4 and step % 4 == 2:
                X.click_inside(self.console, button=(1, 2, 3, 4)[(step // 4) % 4])
            X.keys(self.console, key)
            return key == "Return" or (bool(others) and other_key == "Return"), False
        except (subprocess.TimeoutExpired, KeyError, ValueError) as error:
            self._note(f"  not answered: {error!r}")
            return False, False

    def _note(self, text):
        with open(os.path.join(self.out, "answers.log"), "a", encoding="utf-8") as handle:
            handle.write(f"{time.strftime('%H:%M:%S')} {text}\n")

    # -- ends and readings ------------------------------------------------------------

    def close_and_judge(self, item):
        """The peer's close (between blocks, or inside the item's block): the program
        must end by design within END_WAIT."""
        if not self.peer_closed:
            self.peer_closed = True
            self.sock.close()
        block = item.blocks[0] if item.blocks else None
        deadline = time.monotonic() + END_WAIT
        while self.app.running():
            if time.monotonic() > deadline:
                raise oracles.Finding("hang", f"program still runs {END_WAIT:.0f} s after "
                                              f"the peer closed")
            time.sleep(0.05)
        try:
            self._check_end(block)
        except oracles.DesignedEnd as end:
            self.end_name = end.name

    def read_resources(self):
        """A reading of the measuring hooks (F11), as a dict; a reading that does not
        come, even after what waits was answered, is a finding."""
        for attempt in range(2):
            before = len(READING.findall(self.output()))
            with self._lock:
                lines = self.lines.count(F11)
            X.keys(self.console, "F11")
            deadline = time.monotonic() + READING_WAIT
            while time.monotonic() < deadline:
                found = READING.findall(self.output())
                if len(found) > before:
                    self.readings += 1
                    # The key's own line may come after the reading: it is waited for,
                    # so that it does not come among the lines of keys typed next.
                    line_deadline = time.monotonic() + KEYS_WAIT
                    while self.lines.count(F11) == lines and time.monotonic() < line_deadline:
                        time.sleep(0.01)
                    return {key: int(value) for key, value in
                            (pair.split("=") for pair in found[-1].split())}
                self._check_end(None)
                time.sleep(0.1)
            if attempt == 0:
                # The keyboard focus may have gone astray (after a file dialog), or
                # something waits (an alert raised by a callback between blocks): a
                # click on the console's title, one answer, then ask again.
                X.click_title(self.console)
                self.answer_what_waits(0, None)
        raise oracles.Finding("reading", f"no resource reading in {READING_WAIT:.0f} s")
