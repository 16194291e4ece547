"""Command blocks from the program's own function signatures.

A call gets well-typed arguments most of the time: a value of the kind each parameter
asks for, numbers mostly inside the range its signature names, and handles, templates,
connections, dates and arrays of a shape taken from pools: memory variables that
earlier calls of the same session assigned (`ZK...`), or a call of a function whose
result is of that kind, nested in place. A minority of calls keep one bad argument on
purpose (a value of another kind, or a required one left out). The error handler's
alert offers nothing but Quit for an argument error, so every refused one ends the
session: bad arguments go where the run has seen them taken (learning.py keeps, by
function, position and class, what was taken and what raised); one not tried yet
comes seldom inside a session, never to the runtime's library with its classic
argument rules, and mostly as a session's planned end (bad_call_block). Well-typed
arguments of a risky class (numbers at a range's ends, huge texts, handles that name
nothing, ...) go the same way: freely where the function was seen to take them, seldom
inside a session where it was not, and freely in a session's planned end. What raised
in a well-typed call is not given to that function again. Arguments that the
signature cannot tie to each other are held where they would exceed the runtime's
limits together (BOUNDED), and bad arguments that a function keeps for later calls
come only in a planned end (KEPT_FOR_LATER).

Callbacks (code blocks that a dialog, a paint list or EVAL runs, function names
given as a dialog procedure) run again on every message or paint: one that raises
ends the session wherever it comes. They call only functions that wait for nobody,
build no state that would pile up tick by tick, and never raised in the run, with
arguments of no risky class.

Every block records what the oracles need to judge it on its own: its calls, whether
one of them waits for a person, whether it typed keys ahead, and the probes it carries
(a key line whose code says what a call returned, for an outcome the fuzzer can judge
itself: a template that the platform reads past its end must never become a dialog).
"""

import re
from dataclasses import dataclass, field
from typing import List, Optional

import learning
import models
import templates
import values
import wire
from commands import other_command

# What the fuzzer never calls, and why. Everything else the program registers is in.
EXCLUDED = {
    "QUIT": "ends the program by design",
    "__QUIT": "ends the program by design",
    "MAIN": "starts a new login to an address of its arguments (traffic off this host)",
    "TRMSERVESERVER": "connects to an address of its arguments (traffic off this host)",
    "INETGETHOSTS": "resolves a host name (traffic off this host)",
    "INETGETALIAS": "resolves a host name (traffic off this host)",
    "INETDNS": "resolves a host name (traffic off this host)",
    # Socket support released under a live session: the terminal connection can never
    # send or receive again, and its error code (10093) is none that ends the session.
    "INETCLEANUP": "releases socket support, so the session can never be heard again",
}
# Functions that wait for a person (a key, a choice, a dialog's button); a block that
# calls one may end in a cancel through the close box when no key ends the wait.
WAITS_FOR_A_PERSON = {"INKEY", "ALERT", "GETFORM", "WVT_CREATEDIALOGMODAL", "WVT_DIALOGBOX",
                      "WVT_GETOPENFILENAME", "WVT_GETSAVEFILENAME", "WVT__GETOPENFILENAME",
                      "WVT__GETSAVEFILENAME", "WVT_CREATEDIALOG"}
# Modal dialogs: a procedure of one that claims every message (answers it nonzero)
# takes no key, no close and no click; its owner, the console, is disabled, so nobody
# can end the wait. Their procedures answer 0 (or NIL).
MODAL_DIALOGS = {"WVT_DIALOGBOX", "WVT_CREATEDIALOGMODAL"}
# Functions that put keys into the type-ahead buffer, where an alert reads them too.
TYPES_AHEAD = {"KEYBOARD", "__KEYBOARD", "WVT_KEYBOARD", "WVT_PASTEFROMCLIPBOARD"}
# Functions that hide, minimise or move away the console: an alert in a console that
# is hidden or far off the screen waits for a person who cannot see it (nor can the
# fuzzer focus it). They come alone, as the last call of a block, and the block's own
# echo shows the console again at the screen's corner.
HIDE_THE_CONSOLE = {"WVT_HIDE", "WVT_MINIMIZE", "WVT_SHOWWINDOW", "WVT_SETWINDOWPOS"}
# The platform's file dialogs (Wine's) crash on a device name as the initial folder
# (argument 6): a write to address 0 inside the platform's own library, whatever the
# client does around it. Such a name is left out there, so that runs go on.
FILE_DIALOGS = {"WVT_GETOPENFILENAME", "WVT_GETSAVEFILENAME", "WVT__GETOPENFILENAME",
                "WVT__GETSAVEFILENAME"}
DEVICE_NAME = re.compile(r'(?i)^"(CON|NUL|PRN|AUX|COM\d|LPT\d)"$')
# Arguments held within bounds, and why: the function waits as long as it is told.
BOUNDED = {
    "TONE": {2: ["0", "1", "9", "18", "0.5", "(0/0)", "NIL"]},  # ticks of 1/18.2 s
    # Seconds (0: forever), and an event mask that the fuzzer's keys and clicks can
    # satisfy: keys, one of the three buttons, the wheel, moves (never 0, which nothing
    # passes).
    "INKEY": {1: ["0.1", "0.3", "0", "NIL", "(0/0)", "(-1)", "0.05"],
              2: ["NIL", "128", "255", "(-1)", "2", "4", "8", "16", "32", "64", "1", "130"]},
    # Pasting makes every character a key and a key line (about 0.1 ms each): the
    # clipboard holds at most what a block's time allows.
    "WVT_SETCLIPBOARD": {1: ['""', '"a"', '"%s%s%n%x"', "SPACE(300)", 'REPLICATE("ab", 5000)',
                             "CHR(0)"]},
    # The error level is the exit code of a designed end: one the oracles can tell
    # from a crash's exception code.
    "ERRORLEVEL": {1: ["0", "1", "2", "7", "42", "255", "NIL"]},
}
# Arguments that the signature cannot tie to another: the product of ARRAY's sizes
# stays under the array limit (4194304 elements) when all but the first are small,
# and REPLICATE's count times the text's length under the longest text (64 MiB) for
# texts up to a thousand characters. The first size and the text keep their draws.
BOUNDED.update({
    "ARRAY": {n: ["0", "1", "2", "3", "10", "16"] for n in (2, 3, 4, 5)},
    "REPLICATE": {2: ["0", "1", "2", "3", "80", "1000", "65536"]},
})
# Kinds whose values only calls make: each has a pool of memory variables.
GDI = {"pen", "brush", "font", "bitmap", "region"}
HANDLE_KINDS = GDI | {"window", "dialog", "dc", "gdi", "icon", "menu", "cursor", "picture",
                      "imagelist", "connection", "template", "dlgbytes", "screen", "paintlist",
                      "paintentry", "timer", "file", "pointer", "object", "symbol"}
# Handle kinds whose values are no numbers: texts, arrays, and opaque values that only
# a call makes.
TEXT_HANDLES = {"dlgbytes", "screen"}
ARRAY_HANDLES = {"template", "paintlist", "paintentry"}
OPAQUE = {"connection", "pointer", "object", "symbol"}
NUMBER_HANDLES = HANDLE_KINDS - TEXT_HANDLES - ARRAY_HANDLES - OPAQUE
# Results that are no value: the call ends the program or leaves its block.
NO_VALUE = {"noreturn", "nil"}
# A parameter of the left kind also takes values of the kinds on the right.
ACCEPTS = {"gdi": GDI, "window": {"dialog"}, "number": {"int", "count", "index"},
           "int": {"count", "index"}, "any": set()}
NUMERIC = {"number", "int", "count", "index"}
STRICT_MODULES = {"runtime", "TERMINAL"}
PER_POOL = 4         # memory variables per pool: the oldest is overwritten
# Calls that keep a bad argument on purpose: of a class that the function has taken at
# that position (its block ran on), and, among the functions outside the runtime's
# library, of one not tried yet there, which may end the session.
BAD_CALL_SHARE = 0.12
BAD_CALL_SHARE_UNTRIED = 0.002
# A well-typed argument of a risky class that the function has not been seen to take
# at that position comes in this share of its draws inside a session (else it is drawn
# again); a session's planned end explores them freely.
RISKY_UNTRIED_SHARE = 0.03
# Arguments that a function keeps for later calls, by position from 0: a bad one that
# it takes (an array of no paint objects, a list id of another type) makes a later
# call of another function raise, where nothing explains it. They come only in a
# session's planned end.
KEPT_FOR_LATER = {"WVTSETPAINT": {0}, "INSERTPAINT": {0, 1}, "SETPAINT": {0, 1, 3}}
# A session's planned end by an argument error: bad arguments not tried yet (one ends
# the session, or they show themselves lenient and the session closes), and, in a
# share of its blocks, one that raised before.
END_BY_UNTRIED = 0.9
# What a callback must not call, besides the functions that wait for a person, type
# ahead or hide the console: those that read the terminal connection or run the
# message loop themselves (a dialog procedure would take the next block's commands),
# those that add to a list on every run (a paint list, an array), wait (TONE), change
# the console's settings or size on every message (SET, BS_GTINFO, SETMODE), or set the
# exit code, which the oracles judge.
NOT_IN_CALLBACKS = {"TRMRECEIVESERVER", "WVT_TIMER", "WVT_PROCESSMESSAGES", "INSERTPAINT",
                    "AADD", "DISPBEGIN", "INETINIT", "BS_GTINFO", "SET", "TONE", "SETMODE",
                    "ERRORLEVEL"}
RECEIVE = "TRMRECEIVESERVER"  # the client's receive handler, which runs the blocks
ECHO_BASE = -1000000   # echo key codes: ECHO_BASE - block sequence number
PROBE_BASE = -500000000  # probe key codes: PROBE_BASE - 2 * probe number (- 1: true)
# Key codes of a screen region's check, n its number: the screen's bounds
# (SIZE_BASE - n % 100 * 100000 - (MAXROW() * 1000 + MAXCOL()), or that minus 99999
# while the clock is on) and the checksum of the region's cells
# (SUM_BASE - n % 100 * 1000000 - checksum).
SIZE_BASE = -600000000
SUM_BASE = -1000000000
SKIPPED = 99999
PURE_SHARE = 0.2  # blocks that carry calls of pure functions and their expected values
# A BREAK ends the evaluation of its code command: what the command assigns after it
# never runs.
BREAK_CALL = re.compile(r"(?<![A-Z0-9_])BREAK\(")


@dataclass
class CallRecord:
    name: str
    well_typed: bool      # every argument of the kind its parameter asks for
    signed: bool          # the function has a signature
    args: tuple = ()      # the class of each argument it was given well-typed (values.py)
    bad: Optional[tuple] = None  # (position, class) of the bad argument it got instead
    callback: bool = False       # made inside a callback (it runs again later)
    # every number inside the range its parameter declares: outside it the function
    # may refuse the number, so an error then is no sign of a signature to check
    in_range: bool = True
    risky: tuple = ()     # (position, learning.risky_key) of each well-typed risky argument


@dataclass
class Probe:
    code_false: int
    code_true: int
    must_not: bool        # the condition must stay false
    what: str
    pure: bool = False    # a pure call compared with the fuzzer's model of it


@dataclass
class Block:
    seq: int
    data: bytes
    calls: List[CallRecord] = field(default_factory=list)
    waits_for_person: bool = False
    typed_ahead: str = ""       # the calls that typed keys ahead, as the block wrote them
    probes: List[Probe] = field(default_factory=list)
    echo: Optional[int] = None  # the key code the block's last command sends
    # A command whose tag is blank ends the client's walk through the block: what
    # follows it, the echo too, is dropped by design.
    cut_short: bool = False
    assigned: List[tuple] = field(default_factory=list)  # (pool key, variable)
    planned_end: bool = False   # one of the blocks of a session's planned end
    # (check number, models.Region) of each screen region whose cells the block reads
    # back right after restoring them
    screens: List[tuple] = field(default_factory=list)

    def names(self):
        return {call.name for call in self.calls}


# Kinds whose values a parameter of a number kind without a range always takes; a
# dialog hands its callback four such numbers (window, message, wParam, lParam).
PLAIN_NUMBERS = {"number", "int", "any", "window", "dialog", "message"}
# Calls that must not run for every message of a dialog.
NOT_A_CALLBACK = set(WAITS_FOR_A_PERSON) | HIDE_THE_CONSOLE | TYPES_AHEAD | set(BOUNDED)


def takes_four_numbers(function):
    """Whether a function can be a dialog's callback: any four numbers are well-typed
    arguments of it (parameters past its last are not read)."""
    signature = function.signature
    if signature is None or function.name in NOT_A_CALLBACK:
        return False
    if signature.result is not None and "noreturn" in signature.result.bases():
        return False
    params = list(signature.params)
    if params and params[-1].repeats:
        params += [params[-1]] * 4
    return all(not p.by_ref and all(a.base in PLAIN_NUMBERS and a.low is None for a in p.kind.alts)
               for p in params[:4]) and all(p.optional for p in params[4:])


def _answers_nothing(function):
    """Whether a function answers NIL (a dialog procedure's answer 0) whatever it gets."""
    result = function.signature.result
    return result is None or result.bases() <= {"nil"}


def pool_key(alt):
    return str(alt)


def pooled_alts(kind):
    """The alternatives of a result kind whose values later calls may want."""
    return [a for a in kind.alts if a.base in HANDLE_KINDS or a.base in ("date", "array")]


def fits(wanted, have):
    """Whether a value of the alternative `have` serves a parameter of `wanted`."""
    if wanted.base == "array" or have.base == "array":
        return (wanted.base == have.base
                and (wanted.size is None or wanted.size == have.size)
                and (wanted.element is None or wanted.element == have.element))
    return wanted.base == have.base or have.base in ACCEPTS.get(wanted.base, set())


def _variable(key, index):
    return "ZK" + re.sub(r"[^A-Z0-9]", "_", key.upper()) + f"_{index}"


class Grammar:
    def __init__(self, functions, rng, loopback_port=None):
        self.rng = rng
        self.functions = {f.name: f for f in functions if f.name not in EXCLUDED}
        self.names = sorted(name for name in self.functions if name not in HIDE_THE_CONSOLE)
        self.hiding = sorted(name for name in self.functions if name in HIDE_THE_CONSOLE)
        # Draw the program's own functions more often than the runtime's library: the
        # state (dialogs, objects, paint lists, timers) lives there.
        self.weights = [1 if self.functions[name].module in ("runtime", "TERMINAL") else 3
                        for name in self.names]
        self.producers = {}  # pool key -> names of functions whose result is of it
        self.pool_alts = {}  # pool key -> the alternative its values are of
        self.maybe_nil = set()  # pool keys whose producers may answer NIL instead
        for f in self.functions.values():
            if f.signature and f.signature.result and f.name not in HIDE_THE_CONSOLE:
                answers_nil = "nil" in f.signature.result.bases()
                if len([a for a in f.signature.result.alts if a.base != "nil"]) > 1:
                    continue  # a text or an array: a pool of one of them would get both
                for alt in pooled_alts(f.signature.result):
                    self.producers.setdefault(pool_key(alt), []).append(f.name)
                    self.pool_alts[pool_key(alt)] = alt
                    if answers_nil:
                        self.maybe_nil.add(pool_key(alt))
        self.loopback_port = loopback_port
        # The runtime's library answers a bad argument with the argument error (its
        # classic rules); the program's own functions mostly with 0, NIL, .F. or "".
        self.library = {f.name for f in functions if f.module in STRICT_MODULES}
        self.known = learning.Knowledge()
        self.out_of_range = False  # the call being written has a number outside its range
        self.called = {}      # name -> calls in blocks that ran (their echo came back)
        # Functions whose result is a handle, a template, a connection, ...: made on
        # every run of a callback, those would pile up.
        state = {n for names in self.producers.values() for n in names}
        self.callback_names = [
            n for n in self.names
            if n not in WAITS_FOR_A_PERSON | TYPES_AHEAD | NOT_IN_CALLBACKS and n not in state
            and self.functions[n].signature is not None
            and not any(p.kind.bases() & {"block", "funcname", "callback"} or p.by_ref
                        for p in self.functions[n].signature.params)]
        # Dialog callbacks given by name: any four numbers must be their arguments.
        self.callbacks = [n for n in self.callback_names if takes_four_numbers(self.functions[n])]
        self.new_session()

    # -- session state --------------------------------------------------------------

    def new_session(self):
        self.pools = {}      # pool key -> variables a block that ran has assigned
        self.next_index = {}
        self.probe_number = 0
        self.screen_checks = 0
        self.seq = 0
        self.current = None  # the block being written
        self.called_back = set()  # functions put into callbacks or given by name
        self.calling = None  # the function whose arguments are being written

    def start_block(self):
        """The first block of a session: the helper variables, and its echo."""
        self.seq += 1
        code = ECHO_BASE - self.seq
        text = f'Z0 := CHR(0), WVT_KEY({code})'
        return Block(self.seq, wire.command("BLK", text) + wire.MARKER, echo=code)

    def confirm(self, block, whole=True):
        """The block ran to its end: its calls count as reached, and, when it ran
        `whole` (not only the part after a cut), what it assigned can be used from now
        on and its bad and risky arguments were taken."""
        for call in block.calls:
            self.called[call.name] = self.called.get(call.name, 0) + 1
            if whole:
                self.known.took(call)
        if not whole:
            return
        for key, variable in block.assigned:
            if key not in self.pool_alts:
                continue
            pool = self.pools.setdefault(key, [])
            if variable not in pool:
                pool.append(variable)

    def learn_error(self, block, stack):
        """An error ended the session in `block` (None: between blocks); `stack` names
        the calls it came through, innermost first. The function blamed, or None. One
        whose well-typed call raised does not get the risky arguments not tried before
        again; when it took all of them before, it is drawn less often from now on (its
        signature lets through what it refuses) and gets no argument of a risky class
        again, and it is drawn seldom when no such argument explains it: it would
        raise again."""
        # The frames from the receive handler that ran the block outward are the
        # client's own loop (which runs through public functions too).
        if RECEIVE in stack:
            stack = stack[:stack.index(RECEIVE)]
        raising, careful = dict(self.known.raising), len(self.known.careful)
        blamed = self.known.learn(block.calls if block is not None else [], stack,
                                  self.called_back)
        if blamed in self.names:
            index = self.names.index(blamed)
            if self.known.raising.get(blamed, 0) > raising.get(blamed, 0):
                self.weights[index] *= 0.02
            elif len(self.known.careful) > careful:
                self.weights[index] *= 0.1
        return blamed

    # -- values ---------------------------------------------------------------------

    def _pooled(self, alt, depth=2):
        found = [(key, v) for key, pool in self.pools.items() if fits(alt, self.pool_alts[key])
                 for v in pool]
        if not found:
            return None
        key, variable = self.rng.choice(found)
        if key in self.maybe_nil:
            # A call of its producer may have answered NIL instead: then a stand-in.
            return f'IIF(VALTYPE({variable}) == "U", {self._stand_in(alt, depth)}, {variable})'
        return variable

    def _produced(self, alt, depth, sure=False):
        """A nested call of a function whose result fits; a `sure` one never answers NIL.
        Two deep, only of a function that needs no handle: deeper its handles would be
        stand-ins that name nothing (an empty template for WVT_ADDDLGITEM)."""
        names = [n for key, producers in self.producers.items()
                 if fits(alt, self.pool_alts[key]) for n in producers
                 if not (sure and "nil" in self.functions[n].signature.result.bases())
                 and (depth < 2 or self._needs_no_handle(n))]
        if not names or depth >= 3:
            return None
        return self.call(depth + 1, self.rng.choice(names), allow_bad=False)[0]

    def value(self, kind, depth=0, safe=False):
        """(text, class) of a well-typed value of the kind; a safe one (for a callback)
        is no call of its own, and names something."""
        return self.alt_value(self.rng.choice(kind.alts), depth, safe)

    def alt_value(self, alt, depth, safe=False):
        rng = self.rng
        base = alt.base
        if base == "literal":
            return '"' + alt.literal + '"', "lit"
        if base in NUMERIC:
            text, cls = values.number(alt, rng)
            # Outside a declared range the function may refuse the number.
            self.out_of_range |= not values.inside(alt, text)
            return text, cls
        if base == "any":
            chosen = rng.choice(["number", "text", "logical", "nil", "array", "date"])
            return self.alt_value(type(alt)(chosen), depth)[0], "any-" + chosen
        if base == "array":
            pooled = self._pooled(alt, depth) if rng.random() < 0.6 else None
            if pooled:
                return pooled, "pooled"
            count = alt.size if alt.size is not None else rng.choice([0, 1, 2, 3, 5])
            if alt.element is not None and depth < 4:
                return "{" + ", ".join(self.value(alt.element, depth + 1)[0]
                                       for _ in range(count)) + "}", "built"
            if alt.size is not None:
                return "{" + ", ".join(values.bad_value(rng, 2) for _ in range(count)) + "}", \
                    "built"
            return "{" + ", ".join(values.bad_value(rng, 2)
                                   for _ in range(rng.randrange(0, 5))) + "}", "loose"
        if base == "block":
            return self.code_block_value(depth), "block"
        if base == "funcname":
            return '"' + rng.choice(self.names) + '"', "funcname"
        if base == "callback":
            return '"' + self._procedure_name() + '"', "callback"
        if base == "dlgbytes" and rng.random() < 0.4:
            data, _ = templates.random_template(rng)
            return templates.text_expression(data).replace("CHR(0)", "Z0"), "bytes"
        if base in NUMBER_HANDLES and not safe and rng.random() < 0.08:
            # A handle of the right type that names nothing of the kind: no window,
            # a window of no dialog, an object already gone.
            return rng.choice(["0", "(-1)", "1", "0x10020", "65537"]), "dead"
        if base in HANDLE_KINDS or base == "date":
            pooled = self._pooled(alt, depth) if rng.random() < 0.85 else None
            if pooled:
                return pooled, "pooled"
            produced = self._produced(alt, depth) if not safe and rng.random() < 0.7 else None
            if produced:
                return produced, "produced"
        plain = values.plain(base, rng)
        if plain is not None:
            return plain
        if base in HANDLE_KINDS:
            return self._stand_in(alt, depth), "stand-in"
        return values.bad_value(rng, 2), "loose"

    def _needs_no_handle(self, name):
        return not any(p.kind.bases() & HANDLE_KINDS
                       for p in self.functions[name].signature.params if not p.optional)

    def _stand_in(self, alt, depth):
        """A value of a handle kind when no call has made one yet: of its script type
        (a nested call at most three deep)."""
        base = alt.base
        if base in TEXT_HANDLES:
            return '""'
        if base == "paintentry":
            return '{"", {}}'  # its producer, PURGEPAINT, may answer NIL
        if base in ARRAY_HANDLES or base == "array":
            return self._produced(alt, max(depth, 2), sure=True) or "{}"
        if base in OPAQUE:
            return self._produced(alt, max(depth, 2), sure=True) or "NIL"
        if base == "date":
            return "DATE()"
        return self.rng.choice(["0", "1", "(-1)", "65536", "0x10020"])

    def code_block_value(self, depth):
        """A code block for a callback or EVAL: its parameters are what a dialog
        callback gets (window, message, wParam, lParam); it answers a number. What it
        calls is safe to run again on every message or paint."""
        names = [n for n in self.callback_names if self.known.callback_safe(n)]
        if depth < 2 and names and self.rng.random() < 0.5:
            made = len(self.current.calls) if self.current is not None else 0
            inner, record = self.call(depth + 1, self.rng.choice(names), allow_bad=False,
                                      safe=True)
            if not any(learning.risky(cls) for cls in record.args):
                return "{|h, m, w, l| " + inner + ", 0}"
            # A handle no call has made yet, a value out of range: not in a callback.
            if self.current is not None:
                del self.current.calls[made:]
        answers = ["0", "NIL"] if self.calling in MODAL_DIALOGS else ["0", "1", "NIL", ".T.", "h"]
        return "{|h, m, w, l| " + self.rng.choice(answers) + "}"

    def _procedure_name(self):
        """The name of a function that a dialog may call as its procedure, with the
        dialog's handle, message and parameters as its numbers."""
        names = [n for n in self.callbacks if self.known.callback_safe(n)
                 and (self.calling not in MODAL_DIALOGS or _answers_nothing(self.functions[n]))]
        name = self.rng.choice(names) if names else ""
        self.called_back.add(name)
        return name

    # -- calls ----------------------------------------------------------------------

    def pick_function(self):
        return self.rng.choices(self.names, weights=self.weights)[0]

    def _special_arguments(self, name, args):
        if name == "INETCONNECT":
            # Only the fuzzer's own listener on the loopback address.
            return ['"127.0.0.1"', str(self.loopback_port or 9)]
        if name in FILE_DIALOGS and len(args) >= 6 and DEVICE_NAME.search(args[5]):
            args[5] = '""'
        for position, choices in BOUNDED.get(name, {}).items():
            if len(args) >= position:
                args[position - 1] = self.rng.choice(choices)
        return args

    @staticmethod
    def _held(name, position):
        """Whether _special_arguments replaces the argument at the position."""
        return name == "INETCONNECT" or position + 1 in BOUNDED.get(name, {})

    def call(self, depth=0, name=None, allow_bad=True, prelude=None, safe=False, bad=None,
             explore=False):
        """(call text, CallRecord). `prelude` collects the assignments that by-reference
        arguments need before the call; a `safe` call (inside a callback) gets no
        argument of a risky class, one that `explore`s gets those not tried yet as
        freely as those taken; `bad` forces a bad argument: (position, class), or
        "untried" for one the function has not had yet."""
        rng = self.rng
        name = name or self.pick_function()
        signature = self.functions[name].signature
        nested_from = len(self.current.calls) if self.current is not None else 0
        outer_calling, self.calling = self.calling, name
        if safe:
            self.called_back.add(name)
        outer_out_of_range, self.out_of_range = self.out_of_range, False
        if signature is None:
            args = [values.bad_value(rng) for _ in range(rng.choice([0, 1, 2, 2, 3, 4, 5, 6, 8]))]
            record = CallRecord(name, well_typed=False, signed=False, callback=safe)
        else:
            args, classes = [], []
            for param in signature.params:
                copies = rng.choice([0, 1, 1, 2, 3]) if param.repeats else 1
                for _ in range(copies):
                    text, cls = self._argument(name, len(args), param, depth, prelude, safe,
                                               explore)
                    args.append(text)
                    classes.append(cls)
            record = CallRecord(name, well_typed=True, signed=True, args=tuple(classes),
                                callback=safe)
            if bad == "untried":
                bad = self._untried(name, signature, len(args))
            if bad is not None:
                self._put_bad(args, record, *bad)
            elif allow_bad and not safe:
                self._maybe_bad(name, signature, args, record)
            if record.bad is not None and self._held(name, record.bad[0]):
                record.bad, record.well_typed = None, True  # the held value replaces it
            if any(p.by_ref for p in signature.params) and prelude is None:
                record.well_typed = False  # by-reference parameters given by value
        record.in_range = not self.out_of_range
        self.out_of_range = outer_out_of_range
        args = self._special_arguments(name, args)
        if record.signed:
            record.risky = tuple(
                (position, learning.risky_key(cls, args[position]))
                for position, cls in enumerate(record.args)
                if learning.risky(cls) and position < len(args) and not self._held(name, position)
                and (record.bad is None or record.bad[0] != position))
        while args and args[-1] == "":
            args.pop()
        text = f"{name}({', '.join(args)})"
        if self.current is not None:
            # Nested calls made for an argument that a bad one replaced are not sent.
            calls = self.current.calls
            sent = "".join(args)
            calls[nested_from:] = [c for c in calls[nested_from:] if c.name + "(" in sent]
            calls.append(record)
            if name in TYPES_AHEAD:
                self.current.typed_ahead += text + " "
        self.calling = outer_calling
        return text, record

    def _argument(self, name, position, param, depth, prelude, safe, explore=False):
        """(text, class) of one argument: drawn again (up to 8 times) while its class is
        risky and the call is in a callback or of a careful function, or the function
        refused it there, or (but for a share, or when the call explores) has not been
        seen to take it there."""
        safe = safe or name in self.known.careful
        out_of_range = self.out_of_range
        for _ in range(8):
            self.out_of_range = out_of_range  # a number drawn again does not count
            if param.optional and self.rng.random() < 0.25:
                text, cls = self.rng.choice(["", "NIL"]), "omitted"
            elif param.by_ref and prelude is not None:
                return "@" + self._by_reference(param.kind, depth, prelude), "ref"
            else:
                text, cls = self.value(param.kind, depth, safe)
            if not learning.risky(cls):
                break
            state = self.known.risky_state(name, position, learning.risky_key(cls, text))
            if not safe and (state == "taken" or state == "untried" and (
                    explore or self.rng.random() < RISKY_UNTRIED_SHARE)):
                break
        return text, cls

    def _maybe_bad(self, name, signature, args, record):
        """Gives the call a bad argument on purpose, sometimes: of a class the function
        took at that position before, or, seldom, one not tried yet."""
        rng = self.rng
        lenient = [(position, cls) for position, cls in self.known.lenient_at(name)
                   if position not in KEPT_FOR_LATER.get(name, ())]
        if lenient and rng.random() < BAD_CALL_SHARE:
            self._put_bad(args, record, *rng.choice(lenient))
        elif name not in self.library and rng.random() < BAD_CALL_SHARE_UNTRIED:
            untried = self._untried(name, signature, len(args))
            if untried and untried[0] not in KEPT_FOR_LATER.get(name, ()):
                self._put_bad(args, record, *untried)

    def _untried(self, name, signature, count):
        """A (position, class) of a bad argument the function has not had yet, or None."""
        positions = max(1, count, len(signature.params))
        required = {i for i, p in enumerate(signature.params) if not p.optional}
        choices = [(position, cls) for position in range(positions)
                   for cls in [c for c, _ in values.BAD_CLASSES]
                   + (["omitted"] if position in required else [])
                   if self.known.untried(name, position, cls) and not self._held(name, position)]
        return self.rng.choice(choices) if choices else None

    def _put_bad(self, args, record, position, cls):
        while len(args) <= position:
            args.append("")
        args[position] = "" if cls == "omitted" else values.bad(self.rng, cls)[0]
        record.well_typed = False
        record.bad = (position, cls)

    def _by_reference(self, kind, depth, prelude):
        alt = self.rng.choice(kind.alts)
        key = pool_key(alt)
        if pooled_alts(type(kind)((alt,))):
            self.pool_alts.setdefault(key, alt)
        variable = self._new_variable(key)
        prelude.append((f"{variable} := {self.alt_value(alt, depth + 1)[0]}", (key, variable)))
        return variable

    def _new_variable(self, key):
        index = self.next_index.get(key, 0)
        self.next_index[key] = index + 1
        return _variable(key, index % PER_POOL + 1)

    # -- blocks ---------------------------------------------------------------------

    def _expression(self, block, prelude):
        rng = self.rng
        text, record = self.call(prelude=prelude)
        signature = self.functions[record.name].signature
        # Not a call given a bad argument, which may answer anything (AINS given no
        # array answers NIL); and only into a pool that the function produces for: a
        # result of two kinds (a text or an array) would put a text into a pool of arrays.
        if signature and signature.result and record.well_typed and rng.random() < 0.8:
            alts = [a for a in pooled_alts(signature.result)
                    if record.name in self.producers.get(pool_key(a), ())]
            if alts:
                key = pool_key(rng.choice(alts))
                variable = self._new_variable(key)
                block.assigned.append((key, variable))
                return f"{variable} := {text}"
        return text

    def _template_probe(self, block):
        """A dialog from a template of bytes the grammar wrote, and a key line that
        says whether it came up: one that the platform reads past its end must not."""
        data, _ = templates.random_template(self.rng)
        past, _ = templates.platform_reading(data)
        self.probe_number += 1
        code_false = PROBE_BASE - 2 * self.probe_number
        variable = self._new_variable("dialog")
        block.assigned.append(("dialog", variable))
        block.calls.append(CallRecord("WVT_CREATEDIALOGDYNAMIC", True, True))
        block.probes.append(Probe(code_false, code_false - 1, must_not=past,
                                  what="a dialog from a template the platform reads past its end"))
        tpl = templates.text_expression(data).replace("CHR(0)", "Z0")
        return (f"{variable} := WVT_CREATEDIALOGDYNAMIC({tpl}, .F., {{|h, m, w, l| 0}}, 2), "
                f"WVT_KEY(IIF(EMPTY({variable}), {code_false}, {code_false - 1}))")

    def blk(self, block):
        rng = self.rng
        prelude = []
        expressions = []  # (text, what it assigns)

        def written(make):
            assigned = len(block.assigned)
            text = make()
            expressions.append((text, block.assigned[assigned:]))
            del block.assigned[assigned:]

        if "WVT_CREATEDIALOGDYNAMIC" in self.functions and rng.random() < 0.04:
            written(lambda: self._template_probe(block))
        for _ in range(rng.choice([1, 1, 2, 2, 3, 4])):
            written(lambda: self._expression(block, prelude))
        # The parts in the order they run: a BREAK ends the command, and what the
        # command assigns from there on is not there for later blocks.
        parts = [(assignment, [pooled]) for assignment, pooled in prelude] + expressions
        for text, pooled in parts:
            if BREAK_CALL.search(text):
                break
            block.assigned.extend(pooled)
        return wire.command("BLK", _framed(", ".join(text for text, _ in parts).encode("latin-1")))

    def _screen_check(self, block, command):
        """For a screen region command: the code command that reads its cells back,
        or None (another command, a region the client refuses, or one that restores
        no cell)."""
        taken = models.commands_of(command)
        if len(taken) != 1 or taken[0][0] != b"SCR":
            return None
        region = models.decode_region(taken[0][1])
        if region is None or len(region.cells) < 2:
            return None
        self.screen_checks += 1
        number = self.screen_checks
        block.screens.append((number, region))
        size = SIZE_BASE - number % 100 * 100000
        text = models.screen_check_code(number, region, size, size - SKIPPED,
                                        SUM_BASE - number % 100 * 1000000)
        return wire.command("BLK", text)

    def pure_block(self, block):
        """A code command of calls of pure functions with literal arguments, each
        compared with the value the fuzzer's model gives: a probe whose key line says
        whether the two differ."""
        texts = []
        for _ in range(self.rng.choice([1, 2, 3])):
            case = models.pure_case(self.rng, self.functions)
            if case is None:
                break
            expression, expected = case
            self.probe_number += 1
            code_false = PROBE_BASE - 2 * self.probe_number
            block.probes.append(Probe(code_false, code_false - 1, must_not=True,
                                      what=f"{expression} answered other than "
                                           f"{models.literal(expected)}", pure=True))
            texts.append(f"WVT_KEY(IIF({expression} == {models.literal(expected)}, "
                         f"{code_false}, {code_false - 1}))")
        return wire.command("BLK", ", ".join(texts) or "NIL")

    def fuzz_block(self, quick=False):
        """The next block of the session, ended by its echo. A quick block calls no
        function that waits for a person (a block the client may drop in part must not
        leave a wait behind that the fuzzer would blame on the next one)."""
        for _ in range(20):
            block = self._fuzz_block()
            if not ((quick or block.cut_short) and block.waits_for_person):
                return block
            self.seq -= 1
        return self.echo_only()

    def echo_only(self):
        self.seq += 1
        block = Block(self.seq, b"", echo=ECHO_BASE - self.seq)
        block.data = wire.command("BLK", f"WVT_KEY({block.echo})") + wire.MARKER
        return block

    def _fuzz_block(self):
        rng = self.rng
        self.seq += 1
        block = Block(self.seq, b"")
        self.current = block
        commands = []
        for _ in range(rng.choice([1, 1, 1, 2, 2, 3])):
            if rng.random() < 0.65:
                commands.append(self.blk(block))
            else:
                commands.append(other_command(rng))
                block.cut_short |= commands[-1].startswith(b"< >")
                check = self._screen_check(block, commands[-1])
                if check:
                    commands.append(check)
        if rng.random() < PURE_SHARE:
            commands.append(self.pure_block(block))
        restore = ""
        if self.hiding and rng.random() < 0.01:
            text, _ = self.call(depth=2, name=rng.choice(self.hiding), allow_bad=False)
            commands.append(wire.command("BLK", text))
            restore = "WVT_SHOW(), WVT_SETWINDOWPOS(0, 0), "
        block.waits_for_person = bool(block.names() & WAITS_FOR_A_PERSON)
        block.echo = ECHO_BASE - self.seq
        commands.append(wire.command("BLK", f"{restore}WVT_KEY({block.echo})"))
        block.data = b"".join(commands) + wire.MARKER
        return block

    def bad_call_block(self):
        """A block of a session's planned end by an argument error: up to three calls,
        each with a bad argument not tried yet at its position or (half of them)
        well-typed with risky arguments not tried yet as freely as taken ones (the
        first one refused ends the session; taken ones are learned), the last
        sometimes one that raised before."""
        self.seq += 1
        block = Block(self.seq, b"", planned_end=True)
        self.current = block
        texts = []
        for _ in range(self.rng.choice([1, 2, 3])):
            if self.rng.random() < 0.5:
                texts.append(self.call(allow_bad=False, explore=True)[0])
                continue
            name, bad = None, None
            for _ in range(50):
                name = self.pick_function()
                signature = self.functions[name].signature
                bad = signature and self._untried(name, signature, len(signature.params))
                if bad:
                    break
            texts.append(self.call(name=name, bad=bad)[0])
        strict = sorted(self.known.strict)
        if strict and self.rng.random() >= END_BY_UNTRIED:
            name, position, cls = self.rng.choice(strict)
            texts.append(self.call(name=name, bad=(position, cls))[0])
        self.current = None
        block.waits_for_person = bool(block.names() & WAITS_FOR_A_PERSON)
        block.echo = ECHO_BASE - self.seq
        block.data = (wire.command("BLK", _framed(", ".join(texts).encode("latin-1")))
                      + wire.command("BLK", f"WVT_KEY({block.echo})") + wire.MARKER)
        return block


def _framed(payload):
    """The payload with the block end marker taken out, so that a block stays one block."""
    while wire.MARKER in payload or b"</BLK>" in payload:
        payload = payload.replace(wire.MARKER, b"|/END").replace(b"</BLK>", b"</BL>")
    return payload
