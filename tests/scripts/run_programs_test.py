"""scripts/lib/run_programs.py: how a whole test program's run is counted.

The "programs" are small shell scripts run by /bin/sh in place of Wine's loader: each
acts out what a test program can do (a report with passes and failures, a crash in the
middle of a test, a hang, a non-zero exit after a clean report).
"""

import os
import subprocess
import sys
import tempfile
import textwrap
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
RUNNER = os.path.join(HERE, "..", "..", "scripts", "lib", "run_programs.py")
sys.path.insert(0, os.path.dirname(RUNNER))

import run_programs  # noqa: E402

# Turns the report argument's Windows path back into the Unix one.
WINDOWS_REPORT_PATH = 'REPORT=$(printf "%s" "${1#--gtest_output=xml:Z:}" | tr "\\\\" /)\n'

REPORT = """<?xml version="1.0" encoding="UTF-8"?>
<testsuites tests="4" failures="1" disabled="1" errors="0" name="AllTests">
  <testsuite name="Suite" tests="4" failures="1" disabled="1" skipped="1" errors="0">
    <testcase name="Passes" status="run" result="completed" classname="Suite" />
    <testcase name="Fails" status="run" result="completed" classname="Suite">
      <failure message="x" type=""><![CDATA[a.cpp:1 Failure]]></failure>
    </testcase>
    <testcase name="Skips" status="run" result="skipped" classname="Suite"><skipped message="" /></testcase>
    <testcase name="DISABLED_Off" status="notrun" result="suppressed" classname="Suite" />
  </testsuite>
</testsuites>
"""

# Each program: its kind, its script body (the report's path comes as the last argument
# of a GoogleTest program, "--gtest_output=xml:Z:\PATH" in Windows form; $REPORT
# below is it in Unix form), and the expected
# (passed, failed, skipped) and words of the note.
PROGRAMS = {
    "reports": ("gtest", 'cat >"$REPORT" <<"EOF"\n' + REPORT + "EOF\nexit 1\n",
                (1, 1, 1), ""),
    "crashes": ("gtest", textwrap.dedent("""\
        echo '[ RUN      ] Suite.First'
        echo '[       OK ] Suite.First (1 ms)'
        echo '[ RUN      ] Suite.Second'
        echo 'Suite.cpp:9: Failure'
        echo '[  FAILED  ] Suite.Second (2 ms)'
        echo '[ RUN      ] Suite.Third'
        kill -SEGV $$
        """), (1, 2, 0), "in Suite.Third"),
    "dies_early": ("gtest", "exit 3\n", (0, 1, 0), "exit code 3 and no report"),
    "clean_report_bad_exit": (
        "gtest",
        'cat >"$REPORT" <<"EOF"\n'
        '<testsuites><testsuite><testcase name="A" status="run" result="completed"/>'
        "</testsuite></testsuites>\nEOF\nexit 5\n",
        (1, 1, 0), "exit code 5 after its tests"),
    # Wine's debugger reported a crash (at exit, after a clean report) and ended the
    # program with exit code 0.
    "crash_reported_exit_0": (
        "gtest",
        'cat >"$REPORT" <<"EOF"\n'
        '<testsuites><testsuite><testcase name="A" status="run" result="completed"/>'
        "</testsuite></testsuites>\nEOF\n"
        "echo 'Unhandled exception: page fault on write access to 0x00000000'\nexit 0\n",
        (1, 1, 0), "crashed"),
    "plain_crash_reported_exit_0": (
        "plain", "echo 'Unhandled exception: page fault on read access'\nexit 0\n",
        (0, 1, 0), "crashed"),
    "hangs": ("gtest", "echo '[ RUN      ] Suite.Waits'\nsleep 60\n", (0, 1, 0),
              "ran out of time in Suite.Waits"),
    "plain_passes": ("plain", 'test "$1" = corpus\n', (1, 0, 0), ""),
    "plain_fails": ("plain", "exit 2\n", (0, 1, 0), "exit code 2"),
}


class RunProgramsTest(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.TemporaryDirectory()
        self.addCleanup(self.work.cleanup)
        lines = []
        for name, (kind, body, _, _) in PROGRAMS.items():
            path = os.path.join(self.work.name, name + ".exe")
            with open(path, "w") as f:
                f.write(WINDOWS_REPORT_PATH + body)
            lines.append(f"{kind}\t{path}" + ("\tcorpus" if name == "plain_passes" else ""))
        self.list = os.path.join(self.work.name, "test_programs.txt")
        with open(self.list, "w") as f:
            f.write("\n".join(lines) + "\n")

    def test_each_kind_of_ending_is_counted(self):
        logs = os.path.join(self.work.name, "logs")
        run = subprocess.run([sys.executable, RUNNER, self.list, "--loader", "/bin/sh",
                              "--logs", logs, "--jobs", "3", "--timeout", "3"],
                             capture_output=True, text=True, timeout=60)
        lines = {line.split(":")[0]: line for line in run.stdout.splitlines()}
        for name, (_, _, (passed, failed, skipped), words) in PROGRAMS.items():
            with self.subTest(name):
                line = lines[name]
                self.assertIn(f"{passed} passed, {failed} failed", line)
                if skipped:
                    self.assertIn(f"{skipped} skipped", line)
                self.assertIn(words, line)
        total = [sum(p[2][i] for p in PROGRAMS.values()) for i in range(3)]
        self.assertEqual(run.stdout.splitlines()[-1],
                         f"programs={len(PROGRAMS)} passed={total[0]} failed={total[1]} "
                         f"skipped={total[2]}")
        self.assertEqual(run.returncode, 1)

    def test_all_passing_exits_zero(self):
        path = os.path.join(self.work.name, "plain_passes.exe")
        with open(self.list, "w") as f:
            f.write(f"plain\t{path}\tcorpus\n")
        run = subprocess.run([sys.executable, RUNNER, self.list, "--loader", "/bin/sh",
                              "--logs", os.path.join(self.work.name, "logs")],
                             capture_output=True, text=True, timeout=60)
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        self.assertEqual(run.stdout.splitlines()[-1], "programs=1 passed=1 failed=0 skipped=0")

    def test_excluded_tests_are_filtered_out_and_said(self):
        path = os.path.join(self.work.name, "filtered.exe")
        with open(path, "w") as f:
            f.write(WINDOWS_REPORT_PATH + 'echo "$2" >"$0.args"\n'
                    'cat >"$REPORT" <<"EOF"\n<testsuites/>\nEOF\n')
        with open(self.list, "w") as f:
            f.write(f"gtest\t{path}\n")
        exclude = os.path.join(self.work.name, "exclusions.txt")
        with open(exclude, "w") as f:
            f.write("# a comment\nfiltered\tSuite.One\tbecause\nfiltered\tOther.*\tand this\n"
                    "another\tX.Y\tnot this program's\n")
        run = subprocess.run([sys.executable, RUNNER, self.list, "--loader", "/bin/sh",
                              "--logs", os.path.join(self.work.name, "logs"), "--exclude", exclude],
                             capture_output=True, text=True, timeout=60)
        with open(path + ".args") as f:
            self.assertEqual(f.read().strip(), "--gtest_filter=-Suite.One:Other.*")
        self.assertIn("not run here: filtered Suite.One: because", run.stdout)
        self.assertIn("not run here: filtered Other.*: and this", run.stdout)
        with open(exclude, "w") as f:
            f.write("filtered\tSuite.One\n")
        with self.assertRaises(ValueError):
            run_programs.read_exclusions(exclude)

    def test_a_list_line_that_is_not_a_program_is_refused(self):
        with open(self.list, "w") as f:
            f.write("gtest\n")
        with self.assertRaises(ValueError):
            run_programs.read_list(self.list)


if __name__ == "__main__":
    unittest.main()
