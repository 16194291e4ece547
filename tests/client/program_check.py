#!/usr/bin/env python3
"""Checks the built program as a user receives it, without running it.

  program_check.py OBJDUMP EXE pe32|pe32+

- the file is a PE32 (32-bit) or PE32+ (64-bit) image, as named;
- its subsystem is the Windows GUI one;
- it imports only Windows' own DLLs (nothing that a user would have to install);
- it carries no debug information (that sits in EXE.debug beside it, named by the
  program's debug link).
"""

import os
import re
import subprocess
import sys
import unittest

WINDOWS_DLLS = {
    "advapi32.dll", "comctl32.dll", "comdlg32.dll", "gdi32.dll", "kernel32.dll",
    "msvcrt.dll", "ole32.dll", "oleaut32.dll", "shell32.dll", "user32.dll", "ws2_32.dll",
    "winmm.dll", "psapi.dll", "uxtheme.dll", "msimg32.dll",
}

OBJDUMP, EXE, KIND = sys.argv[1:4] if len(sys.argv) >= 4 else (None, None, None)


def objdump(*flags):
    return subprocess.run([OBJDUMP, *flags, EXE], check=True, capture_output=True,
                          text=True).stdout


class ProgramCheck(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.headers = objdump("-p")
        cls.sections = objdump("-h")

    def test_image_kind_and_subsystem(self):
        magic = re.search(r"^Magic\s+\S+\s+\((PE32\+?)\)", self.headers, re.M)
        self.assertIsNotNone(magic, "no PE optional header")
        self.assertEqual(magic.group(1).lower(), KIND)
        self.assertRegex(self.headers, r"(?m)^Subsystem\s+00000002\s+\(Windows GUI\)")

    def test_imports_only_windows_dlls(self):
        dlls = {name.lower() for name in re.findall(r"DLL Name: (\S+)", self.headers)}
        self.assertIn("kernel32.dll", dlls)
        self.assertEqual(dlls - WINDOWS_DLLS, set())

    def test_shipped_without_debug_information(self):
        self.assertNotRegex(self.sections, r"\.debug_")
        self.assertRegex(self.sections, r"\.gnu_debuglink")
        self.assertTrue(os.path.exists(EXE + ".debug"), "debug information beside it")


if __name__ == "__main__":
    if KIND not in ("pe32", "pe32+"):
        sys.exit("usage: program_check.py OBJDUMP EXE pe32|pe32+")
    unittest.main(argv=sys.argv[:1])
