#!/usr/bin/env python3
"""Runs a build's Windows test programs, each once and whole, several at a time.

    run_programs.py LIST --loader WINE --logs DIR [--jobs N] [--timeout SECONDS]
                    [--exclude FILE]

LIST is the build's test_programs.txt (cmake/testing.cmake, zemra_write_test_programs):
one program a line, its kind ("gtest" or "plain"), its file and its arguments,
separated by tabs. Each program runs under the loader from its own folder, as CTest
runs it, with its output in DIR. scripts/test uses this for the 32-bit programs on a
host that executes them only under emulation, where every process start costs most of
a minute: one process per program, never one per test.

A GoogleTest program's tests count one by one, from its XML report; where the program
ends without one (it crashed, or ran out of time), from the lines it printed: each test
that printed OK passed, each that printed FAILED failed, and the test that was running
when it ended failed (or one failure for the program, when none was). A plain program is
one test, passed when it exits 0. Prints a line per program and, last, the totals as
"programs=N passed=P failed=F skipped=S"; exits 1 when anything failed.

The exclusions FILE names tests that are not run this way, one a line: the program's
name (without .exe), a tab, a GoogleTest filter pattern, a tab, and why; "#" starts a
comment. Each excluded test is named with its reason in the output, every run.
"""

import argparse
import concurrent.futures
import dataclasses
import os
import re
import subprocess
import sys
import time
import xml.etree.ElementTree as ElementTree


@dataclasses.dataclass
class Result:
    name: str
    passed: int = 0
    failed: int = 0
    skipped: int = 0
    note: str = ""
    seconds: float = 0.0

    def line(self):
        text = f"{self.name}: {self.passed} passed, {self.failed} failed"
        if self.skipped:
            text += f", {self.skipped} skipped"
        text += f" ({self.seconds:.0f} s)"
        return text + (f": {self.note}" if self.note else "")


def read_list(path):
    programs = []
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            line = raw.rstrip("\n")
            if not line:
                continue
            fields = line.split("\t")
            if len(fields) < 2 or fields[0] not in ("gtest", "plain"):
                raise ValueError(f"{path}:{number}: not a test program line: {line!r}")
            programs.append((fields[0], fields[1], fields[2:]))
    return programs


def read_exclusions(path):
    """{program name: [(pattern, reason)]} from an exclusions file."""
    exclusions = {}
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            line = raw.split("#", 1)[0].rstrip()
            if not line:
                continue
            fields = line.split("\t")
            if len(fields) != 3 or not all(field.strip() for field in fields):
                raise ValueError(f"{path}:{number}: not PROGRAM<tab>PATTERN<tab>REASON: {line!r}")
            exclusions.setdefault(fields[0], []).append((fields[1], fields[2]))
    return exclusions


def counts_from_xml(path):
    """(passed, failed, skipped) from a GoogleTest XML report, or None without one."""
    try:
        root = ElementTree.parse(path).getroot()
    except (OSError, ElementTree.ParseError):
        return None
    passed = failed = skipped = 0
    for case in root.iter("testcase"):
        if case.get("result") == "suppressed" or case.get("status") == "notrun":
            continue
        if case.find("failure") is not None or case.find("error") is not None:
            failed += 1
        elif case.get("result") == "skipped" or case.find("skipped") is not None:
            skipped += 1
        else:
            passed += 1
    return passed, failed, skipped


RUN = re.compile(r"^\[ RUN      \] (\S+)")
OK = re.compile(r"^\[       OK \] (\S+)")
FAILED = re.compile(r"^\[  FAILED  \] (\S+) \(")
SKIPPED = re.compile(r"^\[  SKIPPED \] (\S+)")


def counts_from_output(text):
    """(passed, failed, skipped, test still running at the end) from a program's output."""
    passed, failed, skipped = set(), set(), set()
    running = None
    for line in text.splitlines():
        for pattern, into in ((OK, passed), (FAILED, failed), (SKIPPED, skipped)):
            match = pattern.match(line)
            if match:
                into.add(match.group(1))
                if running == match.group(1):
                    running = None
        match = RUN.match(line)
        if match:
            running = match.group(1)
    passed -= failed | skipped
    return len(passed), len(failed), len(skipped), running


# The line with which Wine's debugger starts its report of a crash (an exception that
# nothing handled) in the crashed program's output.
CRASH_REPORT = "Unhandled exception: "


def judge_gtest(name, code, output, xml_path, timed_out):
    counts = counts_from_xml(xml_path)
    if counts is not None and not timed_out:
        passed, failed, skipped = counts
        note = ""
        if code != 0 and failed == 0:
            # A program that says all passed but exits non-zero (a crash at exit) fails.
            failed, note = 1, f"exit code {code} after its tests"
        return Result(name, passed, failed, skipped, note)
    passed, failed, skipped, running = counts_from_output(output)
    how = "ran out of time" if timed_out else f"ended with exit code {code} and no report"
    note = how
    if running:
        failed += 1
        note = f"{how} in {running}"
    elif failed == 0:
        failed = 1
    return Result(name, passed, failed, skipped, note)


def windows_path(path):
    """The name Wine's drive Z: (the Unix root) gives an absolute Unix path."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def run_one(kind, program, arguments, loader, logs, timeout, environment, excluded=()):
    name = os.path.splitext(os.path.basename(program))[0]
    log = os.path.join(logs, name + ".log")
    xml_path = os.path.join(logs, name + ".xml")
    if os.path.exists(xml_path):
        os.remove(xml_path)
    command = [loader, program] + list(arguments)
    if kind == "gtest":
        # As a Windows path: a Unix one, which Wine takes for program and folder names,
        # gives no report.
        command.append("--gtest_output=xml:" + windows_path(xml_path))
        if excluded:
            command.append("--gtest_filter=-" + ":".join(pattern for pattern, _ in excluded))
    started = time.monotonic()
    timed_out = False
    with open(log, "wb") as out:
        process = subprocess.Popen(command, cwd=os.path.dirname(program), stdin=subprocess.DEVNULL,
                                   stdout=out, stderr=subprocess.STDOUT, env=environment,
                                   start_new_session=True)
        try:
            code = process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            timed_out = True
            os.killpg(process.pid, 9)
            code = process.wait()
    with open(log, "rb") as f:
        output = f.read().decode("utf-8", "replace")
    if kind == "gtest":
        result = judge_gtest(name, code, output, xml_path, timed_out)
    elif timed_out:
        result = Result(name, failed=1, note="ran out of time")
    else:
        result = Result(name, passed=int(code == 0), failed=int(code != 0),
                        note="" if code == 0 else f"exit code {code}")
    if CRASH_REPORT in output and result.failed == 0:
        # The debugger that reported the crash ended the program, now and then with
        # exit code 0: the report itself fails it (a plain program is its one test).
        if kind != "gtest":
            result.passed = 0
        result.failed, result.note = 1, "crashed"
    result.seconds = time.monotonic() - started
    if result.failed:
        result.note += f" (output: {log})"
    return result


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("list")
    parser.add_argument("--loader", required=True)
    parser.add_argument("--logs", required=True)
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 1)
    parser.add_argument("--timeout", type=float, default=1800)
    parser.add_argument("--exclude", help="tests not run this way, and why")
    args = parser.parse_args(argv)
    programs = read_list(args.list)
    exclusions = read_exclusions(args.exclude) if args.exclude else {}
    for name, entries in sorted(exclusions.items()):
        for pattern, reason in entries:
            print(f"not run here: {name} {pattern}: {reason}", flush=True)
    os.makedirs(args.logs, exist_ok=True)
    results = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        futures = [pool.submit(run_one, kind, program, arguments, args.loader, args.logs,
                               args.timeout, dict(os.environ),
                               exclusions.get(os.path.splitext(os.path.basename(program))[0], ()))
                   for kind, program, arguments in programs]
        for future in concurrent.futures.as_completed(futures):
            result = future.result()
            results.append(result)
            print(result.line(), flush=True)
    passed = sum(r.passed for r in results)
    failed = sum(r.failed for r in results)
    skipped = sum(r.skipped for r in results)
    print(f"programs={len(results)} passed={passed} failed={failed} skipped={skipped}", flush=True)
    return 1 if failed or not results else 0


if __name__ == "__main__":
    sys.exit(main())
