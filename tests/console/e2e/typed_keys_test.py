#!/usr/bin/env python3
"""Types real keys with xdotool into a running console window and checks the key
codes it reports. Usage: typed_keys_test.py PATH_TO_console_key_echo.exe

Needs DISPLAY (an Xvfb display) and WINEPREFIX in the environment."""
import os
import subprocess
import sys
import time

TITLE = "console_key_echo"

# xdotool key sequences (realistic order: modifier down, key, key up, modifier up)
# and the console codes they must give.
CASES = [
    (["key", "a"], [97]),
    (["keydown", "shift", "key", "a", "keyup", "shift"], [65]),
    (["key", "Return"], [13]),
    (["key", "F1"], [28]),
    (["keydown", "shift", "key", "F1", "keyup", "shift"], [-10]),
    (["keydown", "ctrl", "key", "a", "keyup", "ctrl"], [1]),
    (["keydown", "alt", "key", "a", "keyup", "alt"], [286]),
    (["keydown", "alt", "key", "1", "keyup", "alt"], [376]),
    (["key", "Up"], [5]),
    (["keydown", "ctrl", "key", "Left", "keyup", "ctrl"], [26]),
    (["key", "Home"], [1]),
    (["key", "Page_Down"], [3]),
    (["keydown", "shift", "key", "Tab", "keyup", "shift"], [271]),
    (["key", "BackSpace"], [8]),
]


def xdotool(*args):
    return subprocess.run(["xdotool", *args], capture_output=True, text=True, timeout=20)


def read_line(proc, deadline):
    while time.time() < deadline:
        line = proc.stdout.readline()
        if line:
            return line.strip()
        if proc.poll() is not None:
            return None
    return None


def main():
    exe = sys.argv[1]
    env = dict(os.environ)
    env.setdefault("WINEDEBUG", "-all")
    # The Wine loader of the build under test (scripts/test exports it).
    proc = subprocess.Popen([os.environ.get("ZEMRA_WINE", "wine"), exe], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                            text=True, bufsize=1, env=env)
    failures = []
    try:
        deadline = time.time() + 60
        line = read_line(proc, deadline)
        while line is not None and line != "ready":
            line = read_line(proc, deadline)
        if line != "ready":
            print("program did not start")
            return 1
        window = None
        for _ in range(100):
            found = xdotool("search", "--name", "^%s$" % TITLE).stdout.split()
            if found:
                window = found[0]
                break
            time.sleep(0.1)
        if window is None:
            print("window not found")
            return 1
        xdotool("windowfocus", "--sync", window)
        time.sleep(0.3)
        for keys, expected in CASES:
            xdotool(*keys)
            got = []
            deadline = time.time() + 5
            while len(got) < len(expected):
                line = read_line(proc, deadline)
                if line is None:
                    break
                got.append(int(line))
            status = "ok" if got == expected else "FAIL"
            print("%-4s %-45s expected %s got %s" % (status, " ".join(keys), expected, got))
            if got != expected:
                failures.append(keys)
        xdotool("key", "Escape")
        line = read_line(proc, time.time() + 5)
        if line != "27":
            failures.append(["Escape"])
            print("FAIL Escape gave %s" % line)
        proc.wait(timeout=20)
    finally:
        if proc.poll() is None:
            proc.kill()
    print("%d of %d key cases failed" % (len(failures), len(CASES) + 1))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
