"""A test program that crashes under Wine leaves its backtrace in its own output: the
test prefix runs Wine's debugger for the crash without waiting for anyone, and the
build keeps the debug information and frame pointers it needs to name each frame's
function and line."""

import os
import re
import subprocess
import unittest

PROBE = os.environ["ZEMRA_PROGRAM_testbed_crash_probe"]
WINE = os.environ["ZEMRA_WINE"]


class CrashBacktrace(unittest.TestCase):
    def test_the_crash_prints_the_callers_with_their_lines(self):
        done = subprocess.run([WINE, PROBE], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, cwd=os.path.dirname(PROBE))
        output = done.stdout.decode("utf-8", "replace")
        # The debugger ends the program; the exit code it leaves is now and then 0, so
        # the report's first line is what fails a crashed test (cmake/testing.cmake).
        self.assertIn("Unhandled exception: page fault on write access to 0x00000000", output)
        frames = output.split("Backtrace:", 1)[-1].splitlines()
        # Each frame named with its function and its source line, innermost first.
        wanted = ["crashProbeWriteThroughNull", "crashProbeCaller", "main"]
        found = []
        for line in frames:
            match = re.search(r" (\w+)(\+0x[0-9a-f]+)?\(.*\) \[.*crash_probe\.cpp:\d+\]", line)
            if match and match.group(1) in wanted:
                found.append(match.group(1))
        self.assertEqual(found, wanted, output)


if __name__ == "__main__":
    unittest.main()
