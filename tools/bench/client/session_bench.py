#!/usr/bin/env python3
"""Benchmarks of a running client session under Wine (figures, never timed tests).

  session_bench.py idle-cpu   [--seconds 30] [--rounds 3]
      CPU time of zclient.exe and of the prefix's wineserver during an idle session
      with the clock on, read from /proc, against two floors on the same prefix:
      the bare floor (session_floor.exe idle ... bare: the session's four timers and
      an empty message loop) and the session floor (the same with what every client
      does idle: the tooltip tool subclassing the window, the readiness check of a
      connected socket at each 10 ms tick, the key read's pump at each 1 ms tick).
      The three run in turn, never together (they share the wineserver), in
      --rounds slices each of --seconds in all. Goal: client plus wineserver at most
      1.2 times the session floor's.
  session_bench.py waits-cpu  [--seconds 30] [--rounds 3] [--baseline EXE]
      CPU time of zclient.exe and of the prefix's wineserver in the two waits before
      the session, against an idle session (as in idle-cpu) measured in turn with
      them: awaiting the login reply from a server that never sends it, and
      retrying a terminal port that refuses every connect (each slice stays inside
      that wait's first minute). Goal: each wait at most 1.0 times the idle session.
      With --baseline EXE the two waits of that program take their turns too.
  session_bench.py round-trip [--blocks 1000] [--samples FILE]
      Time from the server sending a block (a full-screen SCR and a BLK that calls
      WVT_KEY(999)) to the server receiving the key line "999", per block, for the
      client and for two floors answering each block from a 10 ms timer: the bare
      floor answers at once, the session floor first repaints its whole 80 x 25
      window by colour runs. The three are served in turn block by block in one run.
      Goal: the client's median at most 1.2 times the session floor's. With
      --whole-floor a third floor takes its turn too: the session floor with the
      rest of a client's required work (session_floor.cpp, "whole"). With
      --breakdown the client is zclient_bench.exe, and where its receive ticks
      spend their time is printed after the ratios (see bench_hooks.cpp).
  session_bench.py key-latency [--keys 150]
      Time inside the client from the dispatch of WM_KEYDOWN to the send call of its
      key line, per key press, from zclient_bench.exe (zclient.exe with measuring
      hooks, see bench_hooks.cpp). Goal: at most 1 ms.
  session_bench.py resources  [--points 1000,100000]
      Memory and GDI objects of zclient_bench.exe after each given number of command
      blocks (full-screen SCR commands, two screens in turn, so each
      block repaints the whole window). Goal: flat (within 1 MiB, equal GDI counts).
      One block is applied per 10 ms receive tick: 100,000 blocks take 17 minutes or more.
      Also lists the GDI objects that came and went between readings.

  session_bench.py tick-hold  [--kib 256] [--piece 4096] [--gaps 5,30] [--rounds 3]
      How long one receive tick holds the GUI thread while a large block streams in
      slowly: per pause between pieces, a session of zclient_bench.exe gets --rounds
      ID blocks of --kib KiB, each in pieces of --piece bytes with that pause between
      them, each followed by a BLK that calls WVT_KEY(999). Prints the longest receive
      tick (from the dispatch of its timer message to its return), the ticks of 1 ms
      or more, and how many of the key lines came back.

Needs DISPLAY and WINEPREFIX like the end-to-end tests, and the Windows build that
ZEMRA_WINDOWS names (build/win32 by default, or ZCLIENT_EXE / ZCLIENT_BENCH_EXE /
SESSION_FLOOR_EXE); ZEMRA_WINE names its Wine loader (wine64 for the win64 build).
"""

import argparse
import math
import os
import random
import re
import select
import socket
import statistics
import sys
import threading
import time

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                     ".."))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))

import zclient_session as run  # noqa: E402
import scenarios  # noqa: E402  (on the path through zclient_session)
import termserver  # noqa: E402
import wire  # noqa: E402

TICKS = os.sysconf("SC_CLK_TCK")
DONE = -9  # F10


def built_exe(variable, name):
    exe = os.environ.get(variable) or os.path.join(
        ROOT, "build", os.environ.get("ZEMRA_WINDOWS") or "win32", "tools", "bench", "client",
        name)
    if not os.path.exists(exe):
        raise SystemExit(f"{exe} not found: build the win32 or win64 preset")
    return os.path.abspath(exe)


def bench_exe():
    return built_exe("ZCLIENT_BENCH_EXE", "zclient_bench.exe")


def floor_exe():
    return built_exe("SESSION_FLOOR_EXE", "session_floor.exe")


def cpu_seconds(pid):
    """User plus system CPU seconds of a process, from /proc/<pid>/stat."""
    with open(f"/proc/{pid}/stat") as handle:
        fields = handle.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS


def prefix_wineserver():
    """PID of the wineserver of this WINEPREFIX: it works in a folder named after the
    prefix's device and inode numbers."""
    info = os.stat(os.environ["WINEPREFIX"])
    tag = f"server-{info.st_dev:x}-{info.st_ino:x}"
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/comm") as handle:
                if not handle.read().startswith("wineserver"):
                    continue
            if os.readlink(f"/proc/{entry}/cwd").endswith(tag):
                return int(entry)
        except OSError:
            continue
    return None


class TraceFollower:
    """Reads a growing stderr file from where it stopped; keeps the last SCR number."""

    def __init__(self, path):
        self.path = path
        self.offset = 0
        self.last_screen = 0
        self.lines = []

    def poll(self):
        with open(self.path, "rb") as handle:
            handle.seek(self.offset)
            data = handle.read()
        end = data.rfind(b"\n") + 1
        self.offset += end
        for line in data[:end].decode("latin-1").splitlines():
            if line.startswith("bench-"):
                self.lines.append(line)
            elif run.zemra_e2e.parse_debug_line(line) is not None:
                match = re.search(r'Client:\s+(\d+)\s+SCR\s+1"', line)
                if match:
                    self.last_screen = int(match.group(1))
        return self.last_screen

    def resources(self, index, timeout=30):
        """The fields of the index-th "bench-resources" line (an F11 press), as texts, or
        None when it does not come within the timeout."""

        def reading():
            self.poll()
            lines = [line for line in self.lines if line.startswith("bench-resources")]
            return lines[index] if len(lines) > index else None

        line = run.wait_until(reading, timeout, 0.2)
        return dict(item.split("=") for item in line.split()[1:]) if line else None


class CpuReading:
    """CPU seconds of a process and of the prefix's wineserver over a stretch of time."""

    def __init__(self):
        self.elapsed = self.process = self.server = 0.0

    def measure(self, pid, seconds):
        wineserver = prefix_wineserver()
        start = time.monotonic()
        process_start = cpu_seconds(pid)
        server_start = cpu_seconds(wineserver) if wineserver else 0.0
        time.sleep(seconds)
        self.process += cpu_seconds(pid) - process_start
        if wineserver:
            self.server += cpu_seconds(wineserver) - server_start
        self.elapsed += time.monotonic() - start

    def share(self, value):
        return 100 * value / self.elapsed


def client_slice(reading, seconds, scenario, started_event, settle, exe=None):
    """One slice of a client (zclient.exe, or the program exe) against a server playing
    the scenario: measured from settle seconds after the server recorded the event on."""
    server = run.TermServer(scenario, max_time=seconds + 90)
    client = run.ZClient(["127.0.0.1", str(server.port), "app"], env={"WINEDEBUG": "-all"},
                         exe=exe)
    try:
        if not server.wait_event(started_event, 60):
            raise SystemExit(f"no {started_event} from the server: {server.kinds()}")
        time.sleep(settle)  # let the start settle
        if client.wait(0) is not None:
            raise SystemExit("the client ended before it was measured")
        reading.measure(client.pid, seconds)
    finally:
        client.stop()
        server.stop()
        client.remove()
        server.folder.remove()


def idle_client_slice(reading, seconds):
    scenario = {"steps": [{"commands": [run.full_screen(0x1F, [[0, 0, "Idle"]]),
                                        {"clk_info": "0;72;W+/B"}, {"clk_onoff": "TRUE"}]},
                          {"op": "hold", "seconds": seconds + 60}],
                "max_time": seconds + 90}
    client_slice(reading, seconds, scenario, "ack", 3)


def idle_floor_slice(reading, seconds, bare):
    floor = run.zemra_e2e.WineApp(floor_exe(), ["idle", seconds + 60] + (["bare"] if bare else []),
                                  debug=False).start()
    try:
        time.sleep(3)
        reading.measure(floor._proc.pid, seconds)
    finally:
        floor.kill()


def measure_in_turn(measures, rounds, seconds):
    """CpuReadings of the measures (name -> function of a reading and seconds), each
    run in rounds slices that add up to seconds, the measures taking turns."""
    readings = {name: CpuReading() for name in measures}
    names = list(readings)
    for index in range(rounds):
        # Each round in another order, so that no one of them always follows the
        # same one.
        shift = index % len(names)
        for name in names[shift:] + names[:shift]:
            measures[name](readings[name], seconds / rounds)
    return readings


def print_cpu_shares(title, readings, rounds, seconds):
    """Prints the readings as shares of one core; returns process and wineserver
    together by name."""
    print(f"{title}, {rounds} slices of {seconds / rounds:.0f} s each in turn "
          f"({', '.join(f'{r.elapsed:.1f} s {n}' for n, r in readings.items())}), "
          f"% of one core:")
    width = max(len(name) for name in readings) + 3
    print(f"  {'':{width}}{'process':>9}{'wineserver':>12}{'together':>10}")
    together = {}
    for name, reading in readings.items():
        together[name] = reading.share(reading.process + reading.server)
        print(f"  {name:{width}}{reading.share(reading.process):9.2f}"
              f"{reading.share(reading.server):12.2f}{together[name]:10.2f}")
    return together


def idle_cpu(args):
    measures = {"zclient.exe": idle_client_slice,
                "bare floor": lambda reading, seconds: idle_floor_slice(reading, seconds, True),
                "session floor": lambda reading, seconds: idle_floor_slice(reading, seconds, False)}
    rounds = max(1, args.rounds)
    readings = measure_in_turn(measures, rounds, args.seconds)
    together = print_cpu_shares("idle", readings, rounds, args.seconds)
    for floor, goal in (("bare floor", ""), ("session floor", " (goal <= 1.2)")):
        print(f"  client / {floor}, process and wineserver together = "
              f"{together['zclient.exe'] / max(together[floor], 1e-9):.2f}{goal}")


def waits_cpu(args):
    rounds = max(1, args.rounds)
    if args.seconds / rounds > 50:
        raise SystemExit("a slice must end within the minute of retries: more --rounds")
    silent = {"reply": None, "silent_login": args.seconds + 60, "steps": [],
              "max_time": args.seconds + 90}
    refused = {"terminal": "refuse", "steps": [], "max_time": args.seconds + 90}
    programs = {"": None}
    if args.baseline:
        programs[" (baseline)"] = os.path.abspath(args.baseline)
    measures = {"idle session": idle_client_slice}
    for tag, exe in programs.items():
        measures["reply wait" + tag] = (
            lambda reading, s, exe=exe: client_slice(reading, s, silent, "no_reply", 1, exe))
        measures["connect retries" + tag] = (
            lambda reading, s, exe=exe: client_slice(reading, s, refused, "reply", 1, exe))
    readings = measure_in_turn(measures, rounds, args.seconds)
    together = print_cpu_shares("waits before the session", readings, rounds, args.seconds)
    for name in measures:
        if name != "idle session":
            print(f"  {name} / idle session, process and wineserver together = "
                  f"{together[name] / max(together['idle session'], 1e-9):.2f} (goal <= 1.0)")


FLOORS = ("bare floor", "session floor")
FLOOR_WORDS = {"bare floor": ["bare"], "session floor": [], "whole floor": ["whole"]}


class RoundTripServer(termserver.Server):
    """The test server, whose step "round_trip" serves the client and the floors in
    turn: one block to one of them, its key line back, then the same to the next."""

    KEY_LINE = b"999" + wire.CRLF
    LINE_WAIT = 10.0

    def __init__(self, scenario, floor_listeners, blocks):
        super().__init__(scenario, login_port=0, recorder=termserver.Recorder(quiet=True))
        self.floor_listeners = floor_listeners  # name -> listening socket, in turn order
        self.blocks = blocks
        self.samples = {name: [] for name in ["zclient"] + list(floor_listeners)}

    def _await_key_line(self, sock, pending):
        stop = time.monotonic() + self.LINE_WAIT
        while self.KEY_LINE not in pending:
            left = stop - time.monotonic()
            ready, _, _ = select.select([sock], [], [], max(left, 0))
            if not ready:
                raise termserver.OutOfTime()
            data = sock.recv(4096)
            if not data:
                raise termserver.SessionEnded()
            pending += data
        del pending[:pending.index(self.KEY_LINE) + len(self.KEY_LINE)]

    def _step_round_trip(self, step):
        self._reader.stop()  # the key lines are read here, as they come
        floors = []
        for listener in self.floor_listeners.values():
            listener.settimeout(30)
            floors.append(listener.accept()[0])
        peers = [("zclient", self._terminal, bytearray())] + [
            (name, sock, bytearray()) for name, sock in zip(self.floor_listeners, floors)]
        warmup = step.get("warmup", 20)
        # Each block goes out at a random point of a 10 ms tick: served in strict turn,
        # one peer's answer would come at its own tick and the other's block would
        # always meet its timer at the same phase.
        phase = random.Random(18)
        try:
            for index in range(warmup + step["count"]):
                turn = index % len(peers)
                for name, sock, pending in peers[turn:] + peers[:turn]:
                    block = self.blocks[index % len(self.blocks)]
                    sock.settimeout(self.LINE_WAIT)
                    time.sleep(phase.uniform(0, 0.010))
                    start = time.perf_counter()
                    sock.sendall(block)
                    try:
                        self._await_key_line(sock, pending)
                    except termserver.OutOfTime:
                        self.recorder.event("timeout", waiting_for=f"{name} key line",
                                            block=index)
                        raise
                    if index >= warmup:
                        self.samples[name].append(time.perf_counter() - start)
        finally:
            for sock in floors:
                sock.close()


def percentile(ordered, share):
    return ordered[max(0, math.ceil(share * len(ordered)) - 1)]


def round_trip(args):
    blocks = [wire.block(scenarios.command_bytes(command)
                         for command in variant + [{"blk": "WVT_KEY(999)"}])
              for variant in screens()]
    listeners = {}
    for name in FLOORS + (("whole floor",) if args.whole_floor else ()):
        listeners[name] = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        listeners[name].bind(("127.0.0.1", 0))
        listeners[name].listen(1)
    scenario = {"steps": [{"op": "round_trip", "count": args.blocks}], "max_time": 1800}
    server = RoundTripServer(scenario, listeners, blocks)
    server.bind()
    played = {}
    thread = threading.Thread(target=lambda: played.update(code=server.run()), daemon=True)
    thread.start()
    floors = [run.zemra_e2e.WineApp(floor_exe(),
                                    ["answer", "127.0.0.1", listeners[name].getsockname()[1]] +
                                    FLOOR_WORDS[name],
                                    # the font size that run.ZClient gives the client
                                    env={"ZemraFontSize": "16"},
                                    debug=False).start() for name in listeners]
    client = run.ZClient(["127.0.0.1", str(server.login_port), "app"], env={"WINEDEBUG": "-all"},
                         exe=bench_exe() if args.breakdown else None)
    ticks = []
    try:
        thread.join(1800)
        if played.get("code") != 0 or not all(server.samples.values()):
            raise SystemExit(f"the run did not finish (server exit {played.get('code')}): "
                             f"{server.recorder.events[-3:]}")
        if args.breakdown:
            ticks = [line for line in client.stderr().splitlines()
                     if line.startswith("bench-tick")]
    finally:
        client.stop()
        for floor in floors:
            floor.kill()
        client.remove()
        for listener in listeners.values():
            listener.close()
    print(f"block sent to key line received, {args.blocks} blocks each, served in turn "
          f"(full-screen SCR of {len(blocks[0])} bytes and BLK WVT_KEY(999)), ms:")
    print(f"  {'':14}{'median':>8}{'p99':>8}{'max':>8}")
    medians = {}
    for name in server.samples:
        ordered = sorted(1000 * value for value in server.samples[name])
        medians[name] = statistics.median(ordered)
        print(f"  {name:14}{medians[name]:8.2f}{percentile(ordered, 0.99):8.2f}"
              f"{ordered[-1]:8.2f}")
    for name, goal in zip(listeners, ("", " (goal <= 1.2)", "")):
        print(f"  client median / {name} median = {medians['zclient'] / medians[name]:.2f}"
              f"{goal}")
    if args.breakdown:
        print_tick_breakdown(ticks)
    if args.samples:
        with open(args.samples, "w") as handle:
            for name in server.samples:
                handle.write(name.replace(" ", "_") + " " + " ".join(f"{1000 * value:.3f}"
                                                   for value in server.samples[name]) + "\n")


TICK_FIELDS = (("us", "the tick, from its dispatch to the key line's send"),
               ("first_byte", "from the dispatch to the first bytes received"),
               ("waits", "in readiness waits (select)"),
               ("paint", "painting, BeginPaint to EndPaint"),
               ("peeks", "in PeekMessageA"),
               ("trace", "writing trace lines (OutputDebugStringA)"),
               ("texts", "ExtTextOutA calls (a count)"),
               ("nested", "messages dispatched inside the tick (a count)"))


def print_tick_breakdown(lines):
    """Median and 90th percentile of each field of the bench-tick lines."""
    if not lines:
        raise SystemExit("no bench-tick lines: is zclient_bench.exe built from this tree?")
    rows = [dict(item.split("=") for item in line.split()[1:]) for line in lines]
    print(f"inside the client, {len(rows)} receive ticks that sent a key line (us):")
    for field, meaning in TICK_FIELDS:
        values = sorted(float(row[field]) for row in rows)
        print(f"  {field:11}{statistics.median(values):8.0f} median{percentile(values, 0.9):8.0f} "
              f"p90   {meaning}")


def key_latency(args):
    scenario = {"steps": [{"commands": [run.full_screen(0x1F, [[0, 0, "Keys"]])]},
                          {"op": "wait_key", "code": DONE, "timeout": 600}],
                "max_time": 660}
    server = run.TermServer(scenario, max_time=660)
    client = run.ZClient(["127.0.0.1", str(server.port), "app"], exe=bench_exe(),
                         env={"WINEDEBUG": "-all"})
    try:
        if not server.wait_event("ack", 60):
            raise SystemExit("no session")
        time.sleep(1)
        letters = "abcdefghijklmnopqrstuvwxyz0123456789"
        count = 0
        while count < args.keys:
            chunk = letters[: min(len(letters), args.keys - count)]
            client.type_text(chunk, delay_ms=40)
            count += len(chunk)
            client.keys(*["F2", "F3", "Home", "Up"][: max(0, min(4, args.keys - count))],
                        delay_ms=40)
            count += 4
        client.keys("F10")
        client.wait(30)
        samples = [line for line in client.stderr().splitlines() if line.startswith("bench-key")]
        if not samples:
            raise SystemExit("no readings: " + client.stderr()[-2000:])
        total = sorted(float(re.search(r" us=([\d.]+)", line).group(1)) for line in samples)
        waits = [float(re.search(r"select_us=([\d.]+)", line).group(1)) for line in samples]
        own = sorted(float(re.search(r" us=([\d.]+)", line).group(1)) - wait
                     for line, wait in zip(samples, waits))
        print(f"key press to key line inside the client, {len(total)} keys "
              f"({len(server.keys())} key lines received):")
        for name, values in (("WM_KEYDOWN to send", total),
                             ("the same without the writability select", own),
                             ("the writability select alone", sorted(waits))):
            print(f"  {name}: median {statistics.median(values):.0f} us, 95th percentile "
                  f"{values[max(0, int(len(values) * 0.95) - 1)]:.0f} us, max {values[-1]:.0f} us")
        print("  (goal <= 1000 us)")
    finally:
        client.stop()
        server.stop()
        client.remove()
        server.folder.remove()


def screens():
    """Two full screens that differ in every cell, as scenario commands."""
    variants = []
    for variant in range(2):
        lines = [(f"{variant}{row:02d} " + "Zemra " * 14)[:80] for row in range(25)]
        layout = {"top": 0, "left": 0, "bottom": 24, "right": 79,
                "attr": 0x1F if variant else 0x2E, "lines": lines,
                "paint": [[row, 0, 40, 0x4F if variant else 0x70] for row in range(0, 25, 2)]}
        variants.append([{"scr": layout}])
    return variants


def proc_memory(pid):
    """Resident and virtual size of a process in bytes, from /proc/<pid>/status."""
    values = {}
    with open(f"/proc/{pid}/status") as handle:
        for line in handle:
            if line.startswith(("VmRSS:", "VmSize:")):
                name, amount, _ = line.split()
                values[name[:-1]] = int(amount) * 1024
    return values


def resources(args):
    points = sorted({int(point) for point in args.points.split(",")})
    steps = []
    done = 0
    for point in points:
        steps.append({"op": "flood", "count": point - done, "variants": screens()})
        steps.append({"op": "wait_key", "code": -40, "timeout": 7200})  # F11
        done = point
    steps[-1] = {"op": "wait_key", "code": DONE, "timeout": 7200}
    scenario = {"steps": steps, "max_time": 9000}
    server = run.TermServer(scenario, max_time=9000)
    client = run.ZClient(["127.0.0.1", str(server.port), "app"], exe=bench_exe())
    follower = TraceFollower(client.stderr_path)
    started = time.monotonic()
    readings = []
    try:
        for index, point in enumerate(points):
            if not run.wait_until(lambda: follower.poll() >= point, 9000, 1.0):
                raise SystemExit(f"stopped at block {follower.last_screen}")
            time.sleep(0.5)
            client.keys("F11")

            values = follower.resources(index)
            if values is None:
                raise SystemExit("no reading")
            values.update({key.lower(): str(value)
                           for key, value in proc_memory(client.pid).items()})
            readings.append((point, values))
            print(f"  {point} blocks after {time.monotonic() - started:.0f} s", flush=True)
        client.keys("F10")
        client.wait(60)
        keys = [("private", "bytes"), ("workingset", "bytes"), ("vmrss", "bytes"),
                ("vmsize", "bytes"), ("gdi", "objects"), ("user", "objects")]
        print("blocks      " + "".join(f"{key:>14}" for key, _ in keys))
        for point, values in readings:
            print(f"{point:<12}" + "".join(f"{values[key]:>14}" for key, _ in keys))
        first, last = readings[0][1], readings[-1][1]
        print("change      " + "".join(f"{int(last[key]) - int(first[key]):>+14d}"
                                       for key, _ in keys))
        # The GDI objects that came and went between readings (the first reading lists
        # all of them).
        changes = [line for line in follower.lines if line.startswith("bench-gdi")]
        for point, line in zip(points, changes):
            print(f"gdi at {point}: {line[len('bench-gdi '):]}")
    finally:
        client.stop()
        server.stop()
        client.remove()
        server.folder.remove()


def tick_hold(args):
    filler = bytes(65 + index % 26 for index in range(args.kib * 1024))
    print(f"ID block of {args.kib} KiB in pieces of {args.piece} bytes, {args.rounds} rounds:")
    print(f"  {'pause':>8}{'longest tick':>15}{'ticks >= 1 ms':>15}{'held in all':>13}"
          f"{'keys back':>11}")
    for gap in (float(value) for value in args.gaps.split(",")):
        steps = [{"commands": [run.full_screen(0x1F, [[0, 0, "Tick hold"]])]},
                 {"op": "pause", "ms": 500}]
        for _ in range(args.rounds):
            steps += [{"op": "paced", "commands": [{"id": filler}], "piece": args.piece,
                       "gaps_ms": [gap]},
                      {"commands": [{"blk": "WVT_KEY(999)"}]},
                      {"op": "wait_key", "code": 999, "timeout": 20}]
        server = run.TermServer({"steps": steps, "max_time": 600}, max_time=600)
        client = run.ZClient(["127.0.0.1", str(server.port), "app"], exe=bench_exe(),
                             env={"WINEDEBUG": "-all"})
        try:
            client.wait(600)
            holds = [float(line.split("us=")[1]) for line in client.stderr().splitlines()
                     if line.startswith("bench-hold")]
            keys = sum(1 for line in server.keys() if line == "999")
        finally:
            client.stop()
            server.stop()
            client.remove()
            server.folder.remove()
        longest = max(holds, default=0) / 1000
        print(f"  {gap:6.0f}ms{longest:13.1f}ms{len(holds):15d}{sum(holds) / 1000:11.1f}ms"
              f"{keys:8d}/{args.rounds}", flush=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    sub = parser.add_subparsers(dest="bench", required=True)
    idle = sub.add_parser("idle-cpu")
    idle.add_argument("--seconds", type=float, default=30,
                      help="measured time of each of the two, in all (default 30)")
    idle.add_argument("--rounds", type=int, default=3,
                      help="slices that each of the two is measured in (default 3)")
    waits = sub.add_parser("waits-cpu")
    waits.add_argument("--seconds", type=float, default=30,
                       help="measured time of each of them, in all (default 30)")
    waits.add_argument("--rounds", type=int, default=3,
                       help="slices that each of them is measured in (default 3)")
    waits.add_argument("--baseline", metavar="EXE",
                       help="another zclient.exe (say, an earlier build) whose two waits "
                            "take their turns too")
    trip = sub.add_parser("round-trip")
    trip.add_argument("--blocks", type=int, default=1000)
    trip.add_argument("--samples", help="write every time (ms), in order, to this file")
    trip.add_argument("--whole-floor", action="store_true",
                      help="a third floor with all of a client's required work")
    trip.add_argument("--breakdown", action="store_true",
                      help="run zclient_bench.exe and print where its receive ticks go")
    keys = sub.add_parser("key-latency")
    keys.add_argument("--keys", type=int, default=150)
    memory = sub.add_parser("resources")
    memory.add_argument("--points", default="1000,100000",
                        help="block counts at which to take a reading (comma-separated)")
    hold = sub.add_parser("tick-hold")
    hold.add_argument("--kib", type=int, default=256)
    hold.add_argument("--piece", type=int, default=4096)
    hold.add_argument("--gaps", default="5,30", help="pauses between pieces, ms, comma-separated")
    hold.add_argument("--rounds", type=int, default=3)
    args = parser.parse_args()
    {"idle-cpu": idle_cpu, "key-latency": key_latency, "resources": resources,
     "round-trip": round_trip, "tick-hold": tick_hold,
     "waits-cpu": waits_cpu}[args.bench](args)


if __name__ == "__main__":
    main()
