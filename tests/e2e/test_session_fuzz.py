"""A short session-fuzzer run with a fixed seed: command blocks built from the
program's function signatures, sent by a hostile server against zclient (its
measuring-hooks copy) under Wine, must end in no finding.

tools/fuzz/session/session_fuzz.py does the work; a finding fails this test with the
fuzzer's report and the paths of the saved and minimised streams.
"""

import os
import subprocess
import sys
import tempfile
import unittest

import zemra_e2e

SEED = 25
SECONDS = 110


class SessionFuzzShortRun(unittest.TestCase):
    def test_fixed_seed_run_has_no_finding(self):
        out = tempfile.mkdtemp(prefix="session-fuzz-ci-")
        env = dict(os.environ, ZEMRA_FUZZ_MINIMISE_BUDGET="120")
        result = subprocess.run(
            [sys.executable, zemra_e2e.source_path("tools", "fuzz", "session", "session_fuzz.py"),
             "run", str(SECONDS), "--seed", str(SEED), "--out", out],
            stdin=subprocess.DEVNULL, capture_output=True, text=True, env=env, timeout=600)
        print(result.stdout, result.stderr[-3000:], sep="\n")
        self.assertEqual(result.returncode, 0, "session fuzzer finding (streams in %s):\n%s"
                         % (out, result.stdout[-4000:]))
        self.assertIn("no finding; calls", result.stdout)


if __name__ == "__main__":
    zemra_e2e.main()
