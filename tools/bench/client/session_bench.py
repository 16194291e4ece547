#!/usr/bin/env python3
"""Benchmarks of a running client session under Wine (figures, never timed tests).

  session_bench.py idle-cpu   [--seconds 60]
      CPU time of zclient.exe (and of the prefix's wineserver) during an idle session
      with the clock on, read from /proc over the given time. Goal: at most 2 % of one
      core for the client.
  session_bench.py key-latency [--keys 150]
      Time inside the client from the dispatch of WM_KEYDOWN to the send call of its
      key line, per key press, from zclient_bench.exe (zclient.exe with measuring
      hooks, see bench_hooks.cpp). Goal: at most 1 ms.
  session_bench.py resources  [--points 1000,100000]
      Memory and GDI objects of zclient_bench.exe after each given number of command
      blocks (full-screen SCR commands, two screens in turn, so each
      block repaints the whole window). Goal: flat (within 1 MiB, equal GDI counts).
      One block is applied per 10 ms receive tick: 100,000 blocks take 17 minutes or more.

Needs DISPLAY and WINEPREFIX like the end-to-end tests, and the Windows build that
ZEMRA_WINDOWS names (build/win32 by default, or ZCLIENT_EXE / ZCLIENT_BENCH_EXE); ZEMRA_WINE
names its Wine loader (wine64 for the win64 build).
"""

import argparse
import os
import re
import statistics
import sys
import time

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                     ".."))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))

import zclient_session as run  # noqa: E402

TICKS = os.sysconf("SC_CLK_TCK")
DONE = -9  # F10


def bench_exe():
    exe = os.environ.get("ZCLIENT_BENCH_EXE") or os.path.join(
        ROOT, "build", os.environ.get("ZEMRA_WINDOWS") or "win32", "tools", "bench", "client",
        "zclient_bench.exe")
    if not os.path.exists(exe):
        raise SystemExit(f"{exe} not found: build the win32 or win64 preset")
    return os.path.abspath(exe)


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


def idle_cpu(args):
    scenario = {"steps": [{"commands": [run.full_screen(0x1F, [[0, 0, "Idle"]]),
                                        {"clk_info": "0;72;W+/B"}, {"clk_onoff": "TRUE"}]},
                          {"op": "hold", "seconds": args.seconds + 30}],
                "max_time": args.seconds + 90}
    server = run.TermServer(scenario, max_time=args.seconds + 90)
    client = run.ZClient(["127.0.0.1", str(server.port), "app"], env={"WINEDEBUG": "-all"})
    try:
        if not server.wait_event("ack", 60):
            raise SystemExit("no session")
        time.sleep(3)  # let the start settle
        wineserver = prefix_wineserver()
        start = time.monotonic()
        client_start = cpu_seconds(client.pid)
        server_start = cpu_seconds(wineserver) if wineserver else None
        time.sleep(args.seconds)
        elapsed = time.monotonic() - start
        client_used = cpu_seconds(client.pid) - client_start
        print(f"idle session, {elapsed:.1f} s:")
        print(f"  zclient.exe  {client_used:.2f} CPU s = {100 * client_used / elapsed:.2f} % "
              f"of one core (goal <= 2 %)")
        if wineserver:
            used = cpu_seconds(wineserver) - server_start
            print(f"  wineserver   {used:.2f} CPU s = {100 * used / elapsed:.2f} % of one core")
    finally:
        client.stop()
        server.stop()
        client.remove()
        server.folder.remove()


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
    finally:
        client.stop()
        server.stop()
        client.remove()
        server.folder.remove()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    sub = parser.add_subparsers(dest="bench", required=True)
    idle = sub.add_parser("idle-cpu")
    idle.add_argument("--seconds", type=float, default=60)
    keys = sub.add_parser("key-latency")
    keys.add_argument("--keys", type=int, default=150)
    memory = sub.add_parser("resources")
    memory.add_argument("--points", default="1000,100000",
                        help="block counts at which to take a reading (comma-separated)")
    args = parser.parse_args()
    {"idle-cpu": idle_cpu, "key-latency": key_latency, "resources": resources}[args.bench](args)


if __name__ == "__main__":
    main()
