"""The judgement of a session: how the program ended, what it wrote, what it holds.

Every end is judged against the one block that was running when it came (the first
block whose echo never came back), never against what earlier blocks did:
- the peer closed the connection: the program ends with code 0 (or the error level a
  block set);
- the error handler's Quit: exit code 1, the error line and its call stack, and the
  fuzzer answered this block's alert with Enter (or the block, or one shortly before
  it, typed keys ahead, which the alert reads as well);
- a cancel ("Cancelled at: "): the fuzzer clicked the close box while this block
  waited in a function that waits for a person, or keys typed ahead hold a cancel key.
Anything else is a finding. So is, at any time, an internal error ("Unrecoverable
error"), a crash or heap damage that Wine reports, a probe whose outcome the block
must not have, and the growth of a resource within a session beyond what the state
the blocks may build can hold.

The client's answers are judged against the fuzzer's models (models.py): the cells
that each screen region leaves on the screen, read back by the block right after
the region (in a block sent whole); the key line of every key the fuzzer types, in
order, and no line for a key that queues none; and the value of each pure call a
block compares with the model's (a probe that must not answer true).
"""

import re
from dataclasses import dataclass
from typing import Optional

import grammar
import models

# What the output must never hold.
FATAL_OUTPUT = (
    ("internal", re.compile(r"Unrecoverable error[^\r\n]*|Internal error[^\r\n]*")),
    ("crash", re.compile(r"(?:wine: )?Unhandled exception[^\r\n]*|page fault on[^\r\n]*|"
                         r"err:seh:[^\r\n]*|terminate called[^\r\n]*|[Ss]tack overflow[^\r\n]*")),
    ("heap", re.compile(r"err:heap:[^\r\n]*")),
)
ERROR_LINE = re.compile(r"^(?:Error|Warning) [A-Z]+/\d+[^\r\n]*", re.MULTILINE)
# A call that types a key ahead which cancels the program when a key read takes it
# (Alt+C, Ctrl+Break).
CANCEL_TYPED = re.compile(r"\b\w*KEYBOARD\(\(?(?:302|256)\)?\)")
# The exit codes a block may have set as the error level (the grammar gives ERRORLEVEL
# no other); a crash's exception code is none of them.
ERROR_LEVELS = range(0, 256)
# Growth within one session beyond which a resource leaks: more than the state that
# blocks may build holds (50 + 50 dialogs with their controls, the objects and paint
# lists in the pools, the console's timers of the ids the grammar uses). Timers with no
# window are made by no function that can kill them again: any growth is a leak.
MARGINS = {"private": 192 * 2**20, "gdi": 400, "handles": 400, "windows": 600,
           "timers": 150, "thread_timers": 0}


class Finding(Exception):
    def __init__(self, kind, detail):
        super().__init__(f"{kind}: {detail}")
        self.kind = kind
        self.detail = detail


class DesignedEnd(Exception):
    """The program ended as designed inside a session; `block` is the block that was
    running, `error_line` the error that the handler's Quit wrote."""

    def __init__(self, name, block=None, error_line=None, stack=()):
        super().__init__(name)
        self.name = name
        self.block = block
        self.error_line = error_line
        self.stack = list(stack)  # the error's call stack, innermost first


@dataclass
class End:
    """What the fuzzer knows of the end of one program run."""
    exit_code: int
    output: str                  # the program's error output (with its trace lines)
    block: Optional[object]      # the block running when it ended; None between blocks
    peer_closed: bool = False    # the fuzzer closed the connection
    answered_quit: bool = False  # Enter went to the console while this block waited
    clicked_close: bool = False  # the close box was clicked while this block waited
    typed_ahead: str = ""        # type-ahead calls and their texts of recent blocks
    exit_code_set: bool = False  # a block of the session set the error level (the exit code)


def scan_output(output):
    """A Finding for what the output must never hold, else None."""
    for kind, pattern in FATAL_OUTPUT:
        found = pattern.search(output)
        if found:
            return Finding(kind, found.group(0))
    return None


def judge_end(end):
    """(the designed end's name, its error line) or raises Finding."""
    fatal = scan_output(end.output)
    if fatal:
        raise fatal
    code = end.exit_code
    where = f"block {end.block.seq}" if end.block is not None else "between blocks"
    errors = ERROR_LINE.findall(end.output)
    if end.peer_closed:
        if code == 0 or (end.exit_code_set and code in ERROR_LEVELS):
            return "close", None
        raise Finding("exit", f"after the peer closed: exit code {code}; {_tail(end.output)}")
    if "Cancelled at: " in end.output:
        waited = end.block is not None and end.block.waits_for_person and end.clicked_close
        typed = bool(CANCEL_TYPED.search(end.typed_ahead))
        if (code in (0, 1) or (end.exit_code_set and code in ERROR_LEVELS)) and (waited or typed):
            return "cancel", None
        raise Finding("cancel", f"cancelled in {where}, which "
                      + ("waited for no person" if end.clicked_close else "nobody cancelled")
                      + f"; {_tail(end.output)}")
    if code == 1 and errors and "Called from " in end.output:
        if end.block is not None and (end.answered_quit or end.typed_ahead):
            return "quit", errors[-1]
        raise Finding("quit", f"error end in {where} that nobody answered: {errors[-1]}")
    raise Finding("exit", f"program ended in {where} with exit code {code} "
                          f"({code & 0xFFFFFFFF:#x}); {_tail(end.output)}")


def judge_probe(probe, answered_true):
    if probe.must_not and answered_true:
        raise Finding("pure" if probe.pure else "probe", probe.what)


def judge_growth(readings):
    """Raises Finding when a resource grew within the session beyond its margin: the
    lowest reading of the session's last quarter above the highest of its first
    quarter (so that a passing peak is no growth), or, for timers that no function
    can kill, the last reading above the first."""
    for key, margin in MARGINS.items():
        series = [r[key] for r in readings if r.get(key) is not None]
        if len(series) < 2:
            continue
        if margin == 0:
            growth = series[-1] - series[0]
        elif len(series) >= 4:
            quarter = len(series) // 4
            growth = min(series[-quarter:]) - max(series[:quarter])
        else:
            continue
        if growth > margin:
            raise Finding("growth", f"{key} grew by {growth} within the session "
                                    f"(readings {series[0]} .. {series[-1]}, margin {margin})")


def error_function(error_line):
    """The operation an error line names ("Error BASE/3012  Argument error: SUBSTR")."""
    return error_line.rsplit(": ", 1)[-1].strip() if error_line and ": " in error_line else None


def call_stack(output):
    """The names of the last call stack the output holds, innermost first."""
    stacks = re.split(r"^(?:Error|Warning) [A-Z]+/\d+[^\r\n]*$", output, flags=re.MULTILINE)
    return re.findall(r"^Called from (?:\(b\))?([A-Z_0-9]+)\(", stacks[-1], re.MULTILINE)


def is_argument_error(error_line):
    return bool(error_line) and "Argument error" in error_line


def _tail(output):
    lines = [line for line in output.splitlines() if line.strip()]
    return " | ".join(lines[-6:])[-1200:]


# -- the client's answers ------------------------------------------------------------

def judge_screens(block, lines):
    """Judges the screen regions of a block that ran, from the key lines that came
    before its echo: for each region its check sent the screen's bounds and the
    checksum of the cells that SAVESCREEN reads over it; both must match what the
    fuzzer decoded. (regions checked, regions skipped while the clock was on)."""
    checked = skipped = 0
    for number, region in block.screens:
        size_base = grammar.SIZE_BASE - number % 100 * 100000
        sum_base = grammar.SUM_BASE - number % 100 * 1000000
        size = _last_in(lines, size_base - grammar.SKIPPED, size_base)
        got = _last_in(lines, sum_base - models.CHECKSUM_MODULUS + 1, sum_base)
        if size is None or got is None:
            raise Finding("screen", f"block {block.seq}: region {number} ran without its "
                                    f"check's key lines")
        if size_base - size == grammar.SKIPPED:
            skipped += 1
            continue
        bounds = divmod(size_base - size, 1000)
        rect, cells = region.restored(*bounds)
        expected = models.checksum(cells)
        if sum_base - got != expected:
            raise Finding("screen", f"block {block.seq}: region {number} "
                                    f"({region.top}, {region.left}, {region.bottom}, "
                                    f"{region.right}), restored at {rect} on a screen of "
                                    f"rows 0..{bounds[0]} and columns 0..{bounds[1]}: "
                                    f"{len(cells) // 2} cells of checksum {expected}, the "
                                    f"client's {sum_base - got}")
        checked += 1
    return checked, skipped


def _last_in(lines, low, high):
    for code in reversed(lines):
        if low <= code <= high:
            return code
    return None


def key_codes(lines):
    """The key codes among the lines: a key's, not one of the fuzzer's own codes."""
    return [code for code in lines if -1000 < code < 1000]


def judge_keys(keys, got):
    """The typed keys must have brought their key lines in order, and no other."""
    expected = models.key_lines(keys)
    if got != expected:
        raise Finding("keys", f"typed {' '.join(keys)}: key lines {got}, expected {expected}")
