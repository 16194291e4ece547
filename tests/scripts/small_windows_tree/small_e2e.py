"""Stands in for an end-to-end script: it passes when its program was named to it."""
import os
import sys

sys.exit(0 if os.environ.get("ZEMRA_PROGRAM_small_tests") else 1)
