#!/usr/bin/env python3
"""Test terminal server: plays a scenario to one Zemra client and records its key lines.

One session per run, on 127.0.0.1 only:
  1. accept the login connection and check the login line "ZEMRA|app|params|dir|" CR LF;
  2. answer with the reply line ("CONNECT;<field>;<terminal port>" unless configured);
  3. accept the terminal connection and wait for "ARCONNECTED" CR LF on the login one;
  4. play the scenario's steps on the terminal connection while a reader thread records
     every key line the client sends (to a file and/or stdout, one per line);
  5. end the session as the scenario says (close, reset or hold) and exit.

Every wait is bounded; the whole run never outlives --max-time.
Exit codes: 0 scenario played, 1 login rejected or protocol broken by the client,
2 bad arguments or scenario, 3 time ran out before the scenario was played.
"""

import argparse
import json
import os
import queue
import select
import socket
import struct
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import scenarios  # noqa: E402
import wire  # noqa: E402

HOST = "127.0.0.1"
LOGIN_LINE_LIMIT = 4096
LOGIN_LINE_WAIT = 10.0
CLIENT_CLOSE_WAIT = 10.0
POLL_SLICE = 0.05


class SessionEnded(Exception):
    """The client closed or reset the terminal connection while the scenario ran."""


class OutOfTime(Exception):
    """The run's time limit was reached in the middle of a step."""


class Recorder:
    """Event log and key-line log of one run; safe to use from two threads."""

    def __init__(self, keys_file=None, keys_stdout=False, events_file=None, quiet=False):
        self._lock = threading.Lock()
        self._start = time.monotonic()
        self._keys = open(keys_file, "w", encoding="latin-1", newline="\n") if keys_file else None
        self._events = open(events_file, "w", encoding="utf-8") if events_file else None
        self._keys_stdout = keys_stdout
        self._quiet = quiet
        self.events = []
        self.key_lines = []
        self.key_queue = queue.Queue()

    def event(self, kind, **details):
        entry = {"t": round(time.monotonic() - self._start, 4), "event": kind, **details}
        with self._lock:
            self.events.append(entry)
            if self._events:
                self._events.write(json.dumps(entry) + "\n")
                self._events.flush()
        if not self._quiet:
            print(f"termserver: {kind} {json.dumps(details) if details else ''}".rstrip(),
                  file=sys.stderr, flush=True)

    def key_line(self, line):
        text = line.decode("latin-1")
        with self._lock:
            self.key_lines.append(text)
            if self._keys:
                self._keys.write(text + "\n")
                self._keys.flush()
            if self._keys_stdout:
                print(text, flush=True)
        self.key_queue.put((wire.key_code(line), text))

    def kinds(self):
        with self._lock:
            return [entry["event"] for entry in self.events]

    def close(self):
        for handle in (self._keys, self._events):
            if handle:
                handle.close()


class KeyReader(threading.Thread):
    """Reads key lines from the terminal connection until it ends or is told to stop."""

    def __init__(self, sock, recorder):
        super().__init__(daemon=True)
        self._sock = sock
        self._recorder = recorder
        self._stopping = threading.Event()
        self.ended = threading.Event()  # the client closed or reset the connection

    def stop(self, wait=1.0):
        self._stopping.set()
        self.join(wait)

    def run(self):
        pending = b""
        while not self._stopping.is_set():
            try:
                ready, _, _ = select.select([self._sock], [], [], POLL_SLICE)
                if not ready:
                    continue
                data = self._sock.recv(4096)
            except (ConnectionResetError, ConnectionAbortedError):
                self._recorder.event("client_reset")
                break
            except (OSError, ValueError):
                break  # closed by our own side
            if not data:
                self._recorder.event("client_closed")
                break
            pending += data
            while b"\r\n" in pending:
                line, pending = pending.split(b"\r\n", 1)
                self._recorder.key_line(line)
        if pending:
            self._recorder.event("partial_key_line", data=pending.decode("latin-1"))
        self.ended.set()


class Server:
    def __init__(self, scenario, login_port=2011, terminal_port=0, recorder=None,
                 max_time=None):
        self.recorder = recorder or Recorder()
        self._max_time = max_time
        self.use(scenario)
        self.login_port = login_port
        self.terminal_port = terminal_port
        self._login_listener = None
        self._terminal_listener = None
        self._login = None
        self._terminal = None
        self._reader = None
        self._deadline = None

    # ---- set-up -------------------------------------------------------------------

    def use(self, scenario):
        """The scenario to play; its max_time counts unless the server was given one."""
        self.scenario = scenario
        limit = self._max_time if self._max_time is not None else scenario.get("max_time", 60)
        self.max_time = float(limit)

    def bind(self):
        """Opens both listening sockets; returns (login port, terminal port)."""
        self._login_listener = self._listen(self.login_port)
        self._terminal_listener = self._listen(self.terminal_port)
        self.login_port = self._login_listener.getsockname()[1]
        self.terminal_port = self._terminal_listener.getsockname()[1]
        self.recorder.event("listening", login_port=self.login_port,
                            terminal_port=self.terminal_port)
        return self.login_port, self.terminal_port

    @staticmethod
    def _listen(port):
        listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        listener.bind((HOST, port))
        listener.listen(4)
        return listener

    def _remaining(self, limit=None):
        left = self._deadline - time.monotonic()
        return max(0.0, left if limit is None else min(limit, left))

    def _expired(self):
        return time.monotonic() >= self._deadline

    # ---- the run ------------------------------------------------------------------

    def run(self):
        if self._login_listener is None:
            self.bind()
        self._deadline = time.monotonic() + self.max_time
        try:
            return self._session()
        finally:
            self._shutdown()

    def _session(self):
        self._login = self._accept(self._login_listener, "login")
        if self._login is None:
            return 3
        line = self._read_login_line()
        if line is None:
            return 3 if self._expired() else 1
        self.recorder.event("login_line", line=line.decode("latin-1"))
        if not self._check_login(line):
            return 1
        reply = self.scenario.get("reply", scenarios.DEFAULT_REPLY)
        if reply is None:
            self.recorder.event("no_reply")
            self._hold_login(self.scenario.get("silent_login", 0))
            self._login.close()
            return 0
        if self.scenario.get("terminal") == "refuse":
            # Nothing listens on the terminal port any more: every connect is refused.
            self._terminal_listener.close()
            self._terminal_listener = None
        reply_bytes = reply.format(port=self.terminal_port).encode("latin-1")
        self._login.sendall(reply_bytes + wire.CRLF)
        self.recorder.event("reply", line=reply_bytes.decode("latin-1"))
        if self._terminal_listener is None:
            self._hold_login(self._remaining())
            return 0
        outcome = self._await_terminal()
        if outcome != "connected":
            return {"quiet_end": 0, "timeout": 3}.get(outcome, 1)
        self._terminal.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        self._reader = KeyReader(self._terminal, self.recorder)
        self._reader.start()
        try:
            played = self._play(self.scenario.get("steps", []))
        except SessionEnded:
            self.recorder.event("scenario_cut_short")
            return 0
        except OutOfTime:
            return 3
        self._finish(self.scenario.get("end", "close"))
        return 0 if played else 3

    def _accept(self, listener, name):
        ready, _, _ = select.select([listener], [], [], self._remaining())
        if not ready:
            self.recorder.event("timeout", waiting_for=f"{name} connection")
            return None
        conn, peer = listener.accept()
        self.recorder.event(f"{name}_connected", peer=f"{peer[0]}:{peer[1]}")
        return conn

    def _read_login_line(self):
        data = b""
        stop = time.monotonic() + self._remaining(LOGIN_LINE_WAIT)
        while b"\r\n" not in data and len(data) < LOGIN_LINE_LIMIT:
            left = stop - time.monotonic()
            if left <= 0:
                self.recorder.event("timeout", waiting_for="login line")
                return None
            ready, _, _ = select.select([self._login], [], [], left)
            if not ready:
                continue
            try:
                chunk = self._login.recv(LOGIN_LINE_LIMIT)
            except OSError as error:
                self.recorder.event("login_error", error=str(error))
                return None
            if not chunk:
                self.recorder.event("login_closed_early", data=data.decode("latin-1"))
                return None
            data += chunk
        if b"\r\n" not in data:
            self.recorder.event("login_line_too_long")
            return None
        line, rest = data.split(b"\r\n", 1)
        if rest:
            self.recorder.event("login_extra_bytes", data=rest.decode("latin-1"))
        return line

    def _check_login(self, line):
        fields = wire.login_fields(line)
        expected = self.scenario.get("expect_login")
        if fields is None or (expected is not None and line.decode("latin-1") != expected):
            self.recorder.event("login_rejected", expected=expected)
            self._login.close()
            return False
        application, parameters, directory = fields
        self.recorder.event("login_accepted", application=application, parameters=parameters,
                            directory=directory)
        return True

    def _wait_login_close(self, seconds):
        """Reads the login connection until the client closes it (True) or the time is
        over (False); bytes that come meanwhile are recorded as extra bytes."""
        stop = time.monotonic() + self._remaining(seconds)
        while time.monotonic() < stop:
            ready, _, _ = select.select([self._login], [], [], stop - time.monotonic())
            if not ready:
                break
            try:
                chunk = self._login.recv(4096)
            except OSError:
                chunk = b""
            if not chunk:
                return True
            self.recorder.event("login_extra_bytes", data=chunk.decode("latin-1"))
        return False

    def _hold_login(self, seconds):
        """Keeps the login connection open, answering nothing, until the client closes it
        (event "login_closed_by_client") or the time is over (event "login_held")."""
        closed = self._wait_login_close(seconds)
        self.recorder.event("login_closed_by_client" if closed else "login_held")

    def _await_terminal(self):
        """Waits for the terminal connection and the acknowledgement on the login one.

        Returns "connected", "quiet_end" (the client closed the login connection without
        opening the terminal one), "no_ack" or "timeout".
        """
        login_data = b""
        login_open = True
        while not self._expired():
            if self._terminal is not None and wire.ACK + wire.CRLF in login_data:
                break
            watched = [self._login] if login_open else []
            if self._terminal is None:
                watched.append(self._terminal_listener)
            if not watched:
                break
            ready, _, _ = select.select(watched, [], [], self._remaining(POLL_SLICE * 4))
            if self._terminal_listener in ready:
                self._terminal = self._accept(self._terminal_listener, "terminal")
            if self._login in ready:
                try:
                    chunk = self._login.recv(4096)
                except OSError:
                    chunk = b""
                if chunk:
                    login_data += chunk
                else:
                    login_open = False
                    if self._terminal is None:
                        self.recorder.event("quiet_end", login_data=login_data.decode("latin-1"))
                        return "quiet_end"
        if self._terminal is None:
            self.recorder.event("timeout", waiting_for="terminal connection")
            return "timeout"
        if wire.ACK + wire.CRLF not in login_data:
            self.recorder.event("no_ack", login_data=login_data.decode("latin-1"))
            return "no_ack" if not self._expired() else "timeout"
        self.recorder.event("ack")
        extra = login_data.split(wire.ACK + wire.CRLF, 1)
        if extra[0] or extra[1]:
            self.recorder.event("login_extra_bytes", data=(extra[0] + extra[1]).decode("latin-1"))
        self._await_login_close(login_open)
        return "connected"

    def _await_login_close(self, login_open):
        closed = not login_open or self._wait_login_close(CLIENT_CLOSE_WAIT)
        self.recorder.event("login_closed" if closed else "login_left_open")

    # ---- scenario steps -----------------------------------------------------------

    def _play(self, steps):
        for index, step in enumerate(steps):
            if self._expired():
                self.recorder.event("timeout", waiting_for=f"step {index}")
                return False
            kind = step.get("op", "send")
            handler = getattr(self, "_step_" + kind, None)
            if handler is None:
                raise scenarios.ScenarioError(f"step {index}: unknown op {kind!r}")
            handler(step)
        self.recorder.event("scenario_played", steps=len(steps))
        return True

    def _send(self, data):
        if self._reader is not None and self._reader.ended.is_set():
            raise SessionEnded()
        self._terminal.settimeout(max(self._remaining(), 0.001))
        try:
            self._terminal.sendall(data)
        except socket.timeout as error:
            self.recorder.event("timeout", waiting_for="client to take sent bytes")
            raise OutOfTime() from error
        except OSError as error:
            self.recorder.event("send_failed", error=str(error))
            raise SessionEnded() from error

    def _step_send(self, step):
        data = scenarios.block_bytes(step)
        self._send(data)
        if not step.get("quiet"):
            self.recorder.event("block_sent", bytes=len(data) - len(wire.MARKER))

    def _step_cut(self, step):
        data = scenarios.block_bytes(step)
        at = step.get("at", len(data) // 2)
        if not 0 < at < len(data) - len(wire.MARKER):
            raise scenarios.ScenarioError("cut point must lie inside the block before its marker")
        self._send(data[:at])
        time.sleep(self._remaining(step.get("gap_ms", 200) / 1000.0))
        self._send(data[at:])
        self.recorder.event("cut_sent", bytes=len(data) - len(wire.MARKER), at=at)

    def _step_trickle(self, step):
        data = scenarios.block_bytes(step)
        gap = step.get("gap_ms", 15) / 1000.0
        for index in range(len(data)):
            self._send(data[index:index + 1])
            if index + 1 < len(data):
                time.sleep(self._remaining(gap))
        self.recorder.event("trickle_sent", bytes=len(data) - len(wire.MARKER))

    def _step_paced(self, step):
        data = scenarios.block_bytes(step)
        pieces = scenarios.paced_pieces(step, data)
        gaps = step.get("gaps_ms", [15])
        for index, piece in enumerate(pieces):
            self._send(piece)
            if index + 1 < len(pieces):
                time.sleep(self._remaining(gaps[index % len(gaps)] / 1000.0))
        self.recorder.event("paced_sent", bytes=len(data) - len(wire.MARKER),
                            pieces=len(pieces))

    def _step_flood(self, step):
        blocks = scenarios.flood_blocks(step)
        count = step.get("count", 1)
        sent = 0
        for index in range(count):
            self._send(blocks[index % len(blocks)])
            sent += len(blocks[index % len(blocks)]) - len(wire.MARKER)
        self.recorder.event("flood_sent", blocks=count, bytes=sent)

    def _step_raw(self, step):
        self._send(scenarios.raw_bytes(step))

    def _step_pause(self, step):
        self._sleep_recording(step.get("ms", 100) / 1000.0)

    def _sleep_recording(self, seconds):
        stop = time.monotonic() + self._remaining(seconds)
        while time.monotonic() < stop:
            if self._reader.ended.wait(min(POLL_SLICE, max(0.0, stop - time.monotonic()))):
                raise SessionEnded()

    def _next_key(self, stop):
        """(code, text) of the next key line, or None when the time ran out.

        The code is None for a line that is not a decimal number.
        """
        while time.monotonic() < stop:
            try:
                return self.recorder.key_queue.get(timeout=min(POLL_SLICE,
                                                               stop - time.monotonic()))
            except queue.Empty:
                if self._reader.ended.is_set() and self.recorder.key_queue.empty():
                    raise SessionEnded()
        return None

    def _step_wait_keys(self, step):
        stop = time.monotonic() + self._remaining(step.get("timeout", 10))
        wanted = step.get("count", 1)
        for got in range(wanted):
            if self._next_key(stop) is None:
                self.recorder.event("timeout", waiting_for=f"{wanted} keys", got=got)
                return

    def _step_wait_key(self, step):
        stop = time.monotonic() + self._remaining(step.get("timeout", 10))
        while True:
            key = self._next_key(stop)
            if key is None:
                self.recorder.event("timeout", waiting_for=f"key {step['code']}")
                return
            if key[0] == step["code"]:
                return

    def _step_echo(self, step):
        echo = scenarios.Echo(step)
        self._send(echo.redraw())
        stop = time.monotonic() + self._remaining(step.get("timeout", 30))
        while True:
            key = self._next_key(stop)
            if key is None:
                self.recorder.event("echo_timeout", text=echo.text)
                return
            code = key[0]
            if code is None:
                continue
            if code == step.get("until"):
                self.recorder.event("echo_done", text=echo.text)
                return
            entered = echo.key(code)
            if entered is not None:
                self.recorder.event("echo_line", text=entered)
            self._send(echo.redraw())

    def _step_close(self, step):
        self._finish("close")

    def _step_reset(self, step):
        self._finish("reset")

    def _step_hold(self, step):
        try:
            self._sleep_recording(step.get("seconds", 5))
        except SessionEnded:
            return

    # ---- the end of the session ---------------------------------------------------

    def _finish(self, how):
        if self._terminal is None or self._terminal.fileno() < 0:
            return
        if how == "hold":
            self._step_hold({"seconds": self._remaining()})
            how = "close"
        if how == "reset":
            self._reader.stop()
            self._terminal.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            self._terminal.close()
            self.recorder.event("reset_sent")
            return
        if how != "close":
            raise scenarios.ScenarioError(f"unknown end {how!r}")
        try:
            self._terminal.shutdown(socket.SHUT_WR)
        except OSError:
            pass
        self.recorder.event("close_sent")
        # Keep recording until the client's side goes away with the client process.
        if not self._reader.ended.wait(self._remaining(CLIENT_CLOSE_WAIT)):
            self.recorder.event("client_still_open")
        self._reader.stop()
        self._terminal.close()

    def _shutdown(self):
        if self._reader is not None:
            self._reader.stop()
        for sock in (self._terminal, self._login, self._terminal_listener,
                     self._login_listener):
            if sock is not None:
                try:
                    sock.close()
                except OSError:
                    pass
        self.recorder.event("exit")


def parse_args(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--port", type=int, default=2011,
                        help="login port on 127.0.0.1 (0 picks a free one; default 2011)")
    parser.add_argument("--terminal-port", type=int, default=0,
                        help="terminal port on 127.0.0.1 (default: a free one)")
    parser.add_argument("--scenario", default="demo",
                        help="built-in scenario name or a JSON / Python-literal file")
    parser.add_argument("--set", action="append", default=[], metavar="KEY=VALUE",
                        help="option of a built-in scenario (repeatable)")
    parser.add_argument("--reply", help="reply line to send instead of the scenario's "
                        "({port} is the terminal port)")
    parser.add_argument("--expect-login", help="exact login line (without CR LF) to accept")
    parser.add_argument("--keys-file", help="write every key line received here, one a line")
    parser.add_argument("--keys-stdout", action="store_true",
                        help="print every key line received on stdout")
    parser.add_argument("--events-file", help="write the session's events as JSON lines")
    parser.add_argument("--ready-file", help="write the ports as JSON here once listening")
    parser.add_argument("--max-time", type=float, help="seconds before the run gives up")
    parser.add_argument("--quiet", action="store_true", help="no event lines on stderr")
    parser.add_argument("--list", action="store_true", help="list built-in scenarios and exit")
    return parser.parse_args(argv)


def main(argv=None):
    args = parse_args(sys.argv[1:] if argv is None else argv)
    if args.list:
        for name, summary in scenarios.builtin_summaries():
            print(f"{name:14} {summary}")
        return 0
    # The ports come first: a built-in scenario shows the login port, which "--port 0"
    # leaves to the system.
    recorder = Recorder(args.keys_file, args.keys_stdout, args.events_file, args.quiet)
    server = Server({}, args.port, args.terminal_port, recorder, args.max_time)
    try:
        login_port, terminal_port = server.bind()
    except OSError as error:
        print(f"termserver: cannot listen: {error}", file=sys.stderr)
        return 2
    try:
        options = dict(item.split("=", 1) for item in args.set)
        scenario = scenarios.load(args.scenario, options, login_port)
    except (scenarios.ScenarioError, wire.WireError, OSError, ValueError) as error:
        print(f"termserver: bad scenario: {error}", file=sys.stderr)
        return 2
    if args.reply is not None:
        scenario["reply"] = args.reply
    if args.expect_login is not None:
        scenario["expect_login"] = args.expect_login
    server.use(scenario)
    if args.ready_file:
        temporary = args.ready_file + ".tmp"
        with open(temporary, "w", encoding="utf-8") as handle:
            json.dump({"login_port": login_port, "terminal_port": terminal_port,
                       "pid": os.getpid()}, handle)
        os.replace(temporary, args.ready_file)
    try:
        return server.run()
    except (scenarios.ScenarioError, wire.WireError) as error:
        print(f"termserver: bad scenario: {error}", file=sys.stderr)
        return 2
    finally:
        recorder.close()


if __name__ == "__main__":
    sys.exit(main())
