#!/usr/bin/env python3
"""One-hour soak of a client session under Wine (a measurement, never a CI test).

  soak.py --out DIR [--minutes 60]

Runs zclient_bench.exe (zclient.exe with the measuring hooks of
tools/bench/client/bench_hooks.cpp) against the test terminal server playing a mixed
scenario. Each minute the server sends full and partial screens, cursor moves, a tone,
clock commands and code blocks that set the title, the font and a timer, use the
clipboard and write trace lines (to the debug channel and to a trace file). Meanwhile
a key is typed every second.

Every minute (and once at the start) F11 makes the hooks report the client's private
memory, working set, GDI objects (counted as the resources benchmark counts them),
USER objects and open handles; the tool adds the resident size from /proc and the
key lines typed and received so far. The samples go to DIR/soak.csv and are drawn in
DIR/soak.png (matplotlib). At the end F10 ends the session and the key lines the
server received are compared with the keys typed, in order.

Needs DISPLAY and WINEPREFIX like the end-to-end tests (tools/soak/run.sh sets up a
display and a prefix of its own), and the Windows build that ZEMRA_WINDOWS names.
"""

import argparse
import csv
import os
import sys
import time

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
sys.path.insert(0, os.path.join(ROOT, "tools", "bench", "client"))

import session_bench  # noqa: E402  (the hooked program, its trace follower, /proc readings)
import zclient_session as run  # noqa: E402

F10, F11 = -9, -40
LETTERS = "abcdefghijklmnopqrstuvwxyz"
FIELDS = ["minute", "seconds", "private_bytes", "workingset_bytes", "rss_bytes", "gdi_objects",
          "user_objects", "handles", "keys_typed", "keys_received", "screens"]


def windows_path(path):
    """The path as a Wine program sees it (drive Z: is the root of the host)."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def minute_steps(minute, trace_file):
    """The server's steps for one minute: six slices of about ten seconds."""
    attr = 0x1F if minute % 2 else 0x2E
    lines = [(f"Soak minute {minute:02d} row {row:02d} " + "Zemra " * 12)[:80] for row in range(25)]
    full = {"scr": {"top": 0, "left": 0, "bottom": 24, "right": 79, "attr": attr, "lines": lines}}
    blocks = [
        [full, {"crs": [12, 40, 1]}, {"clk_info": "0;72;W+/B"}, {"clk_onoff": "TRUE"}],
        [{"blk": f'WVT_SETTITLE("Zemra soak {minute}")'},
         {"blk": f'WVT_SETFONT("Courier New", {16 + 2 * (minute % 2)}, 0, 0)'}],
        [{"blk": "WVT_SETTIMER(6001, 100)"},
         {"blk": f'WVT_SETCLIPBOARD("soak clipboard {minute}"), WVT_GETCLIPBOARD()'}],
        [{"music": "THUD"}, {"blk": f'UIDEBUG("soak minute", {minute})'},
         {"blk": f'DBGTRACELOG("soak minute {minute}", "{trace_file}")'}],
        [{"blk": "WVT_KILLTIMER(6001)"}, {"clk_onoff": "FALSE" if minute % 3 == 2 else "TRUE"}],
        [{"crs": [24, 0, 2]}],
    ]
    steps = []
    for slice_index, commands in enumerate(blocks):
        row = (minute * 3 + slice_index * 4) % 20
        partial = {"scr": {"top": row, "left": 10, "bottom": row + 3, "right": 69,
                           "attr": 0x4F, "fill": "\xb1",
                           "put": [[1, 2, f"partial screen {minute}.{slice_index}"]]}}
        steps.append({"commands": commands})
        steps.append({"commands": [partial, {"crs": [row + 1, 12 + slice_index, 1]}]})
        steps.append({"op": "pause", "ms": 9900})
    return steps


def scenario(minutes, trace_file):
    steps = []
    for minute in range(minutes):
        steps += minute_steps(minute, trace_file)
    steps.append({"op": "wait_key", "code": F10, "timeout": 900})
    return {"steps": steps, "max_time": minutes * 60 + 1200}


def key_code(name):
    return F11 if name == "F11" else F10 if name == "F10" else ord(name)


def plot(rows, path):
    import matplotlib

    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    minutes = [row["minute"] for row in rows]
    figure, (memory, objects, keys) = plt.subplots(3, 1, figsize=(10, 11), sharex=True)
    for field, label in (("private_bytes", "private memory"), ("workingset_bytes", "working set"),
                         ("rss_bytes", "resident (/proc)")):
        memory.plot(minutes, [row[field] / 2**20 for row in rows], marker=".", label=label)
    memory.set_ylabel("MiB")
    memory.set_title("zclient.exe under Wine, one-hour soak")
    memory.legend()
    memory.set_ylim(bottom=0)
    for field, label in (("gdi_objects", "GDI objects"), ("user_objects", "USER objects"),
                         ("handles", "open handles")):
        objects.plot(minutes, [row[field] for row in rows], marker=".", label=label)
    objects.set_ylabel("count")
    objects.legend()
    objects.set_ylim(bottom=0)
    keys.plot(minutes, [row["keys_typed"] for row in rows], marker=".", label="keys typed")
    keys.plot(minutes, [row["keys_received"] for row in rows], marker="x", linestyle="--",
              label="key lines received")
    keys.set_ylabel("keys")
    keys.set_xlabel("minutes")
    keys.legend()
    figure.tight_layout()
    figure.savefig(path, dpi=100)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--out", required=True, help="folder for soak.csv, soak.png, logs")
    parser.add_argument("--minutes", type=int, default=60)
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    trace_file = windows_path(os.path.join(args.out, "trace.log"))
    csv_path = os.path.join(args.out, "soak.csv")
    png_path = os.path.join(args.out, "soak.png")

    server = run.TermServer(scenario(args.minutes, trace_file),
                            max_time=args.minutes * 60 + 1200)
    client = run.ZClient(["127.0.0.1", str(server.port), "app"], exe=session_bench.bench_exe())
    follower = session_bench.TraceFollower(client.stderr_path)
    typed = []
    rows = []

    def press(name):
        client.keys(name, delay_ms=0)
        typed.append(key_code(name))

    def sample(minute, started):
        press("F11")
        values = follower.resources(len(rows))
        if values is None:
            raise SystemExit(f"no reading at minute {minute}")
        row = {"minute": minute, "seconds": round(time.monotonic() - started, 1),
               "private_bytes": int(values["private"]),
               "workingset_bytes": int(values["workingset"]),
               "rss_bytes": session_bench.proc_memory(client.pid)["VmRSS"],
               "gdi_objects": int(values["gdi"]), "user_objects": int(values["user"]),
               "handles": int(values["handles"]), "keys_typed": len(typed),
               "keys_received": len(server.keys()), "screens": follower.last_screen}
        rows.append(row)
        with open(csv_path, "w", newline="") as handle:
            writer = csv.DictWriter(handle, FIELDS)
            writer.writeheader()
            writer.writerows(rows)
        print(" ".join(f"{key}={row[key]}" for key in FIELDS), flush=True)

    try:
        if not server.wait_event("ack", 60):
            raise SystemExit("no session: " + server.log()[-2000:])
        run.wait_until(lambda: follower.poll() >= 1, 30, 0.2)
        started = time.monotonic()
        sample(0, started)
        for second in range(1, args.minutes * 60 + 1):
            delay = started + second - time.monotonic()
            if delay > 0:
                time.sleep(delay)
            if second % 60 == 0:
                sample(second // 60, started)
            else:
                press(LETTERS[second % len(LETTERS)])
        press("F10")
        code = client.wait(120)
        run.wait_until(lambda: len(server.keys()) >= len(typed), 30, 0.5)
        received = [int(line) for line in server.keys()]
        plot(rows, png_path)
        first_difference = next((i for i, (a, b) in enumerate(zip(typed, received)) if a != b),
                                None)
        print(f"exit code {code}; keys typed {len(typed)}, key lines received {len(received)}, "
              f"in order: {first_difference is None and len(typed) == len(received)}"
              + ("" if first_difference is None else f" (first difference at {first_difference})"))
        five = next(row for row in rows if row["minute"] == min(5, args.minutes))
        last = rows[-1]
        for field in ("private_bytes", "workingset_bytes", "rss_bytes", "gdi_objects",
                      "user_objects", "handles"):
            print(f"  {field:18} minute {five['minute']:>2}: {five[field]:>12}   minute "
                  f"{last['minute']:>2}: {last[field]:>12}   change {last[field] - five[field]:+d}")
        print(f"csv {csv_path}\nplot {png_path}")
        with open(os.path.join(args.out, "client-stderr.txt"), "w", encoding="latin-1") as out:
            out.write("\n".join(client.traces()[-200:]))
    finally:
        client.stop()
        server.stop()
        with open(os.path.join(args.out, "server-events.jsonl"), "w") as out:
            out.write("\n".join(str(event) for event in server.events()[-500:]))
        client.remove()
        server.folder.remove()


if __name__ == "__main__":
    main()
