"""Command blocks from the program's own function signatures.

A call gets well-typed arguments most of the time: a value of the kind each parameter
asks for, numbers mostly inside the range its signature names, and handles, templates,
connections, dates and arrays of a shape taken from pools: memory variables that
earlier calls of the same session assigned (`ZK...`), or a call of a function whose
result is of that kind, nested in place. A minority of calls keep one bad argument on
purpose (a value of another kind, or a required one left out). Bad calls go mostly to
the functions that have answered one leniently (their block ran on): a function not
tried yet gets them seldom, and one whose bad call ended a session, or the runtime's
library with its classic argument rules, only rarely, since the error handler's
alert offers nothing but Quit for an argument error and every one ends the session.

Every block records what the oracles need to judge it on its own: its calls, whether
one of them waits for a person, whether it typed keys ahead, and the probes it carries
(a key line whose code says what a call returned, for an outcome the fuzzer can judge
itself: a template that the platform reads past its end must never become a dialog).
"""

import re
from dataclasses import dataclass, field
from typing import List, Optional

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
    "INKEY": {1: ["0.1", "0.3", "0", "NIL", "(0/0)", "(-1)", "0.05"]},  # seconds, 0: forever
    # Pasting makes every character a key and a key line (about 0.1 ms each): the
    # clipboard holds at most what a block's time allows.
    "WVT_SETCLIPBOARD": {1: ['""', '"a"', '"%s%s%n%x"', "SPACE(300)", 'REPLICATE("ab", 5000)',
                             "CHR(0)"]},
}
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
# Calls that keep a bad argument on purpose: for a function that has taken one and its
# block ran on (lenient), for one not tried yet, and for one whose bad call ended a
# session (strict).
BAD_CALL_SHARE = 0.15
BAD_CALL_SHARE_UNKNOWN = 0.03
BAD_CALL_SHARE_STRICT = 0.005
ECHO_BASE = -1000000   # echo key codes: ECHO_BASE - block sequence number
PROBE_BASE = -500000000  # probe key codes: PROBE_BASE - 2 * probe number (- 1: true)


@dataclass
class CallRecord:
    name: str
    well_typed: bool      # every argument of the kind its parameter asks for
    signed: bool          # the function has a signature
    # every number inside the range its parameter declares: outside it the function
    # may refuse the number, so an error then is no sign of a signature to check
    in_range: bool = True


@dataclass
class Probe:
    code_false: int
    code_true: int
    must_not: bool        # the condition must stay false
    what: str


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
        self.callbacks = sorted(n for n in self.names if takes_four_numbers(self.functions[n]))
        self.out_of_range = False  # the call being written has a number outside its range
        # Functions that answer a bad argument with the argument error: the runtime's
        # library does (its classic rules), and so does any function whose bad call
        # ended a session; the program's own functions answer with 0, NIL, .F. or "".
        self.strict = {f.name for f in functions if f.module in STRICT_MODULES}
        self.lenient = set()  # functions that took a bad argument and their block ran on
        self.called = {}      # name -> calls in blocks that ran (their echo came back)
        self.new_session()

    # -- session state --------------------------------------------------------------

    def new_session(self):
        self.pools = {}      # pool key -> variables a block that ran has assigned
        self.next_index = {}
        self.probe_number = 0
        self.seq = 0
        self.current = None  # the block being written

    def start_block(self):
        """The first block of a session: the helper variables, and its echo."""
        self.seq += 1
        code = ECHO_BASE - self.seq
        text = f'Z0 := CHR(0), WVT_KEY({code})'
        return Block(self.seq, wire.command("BLK", text) + wire.MARKER, echo=code)

    def confirm(self, block):
        """The block ran to its end: what it assigned can be used from now on, and its
        calls count as reached."""
        for key, variable in block.assigned:
            if key not in self.pool_alts:
                continue
            pool = self.pools.setdefault(key, [])
            if variable not in pool:
                pool.append(variable)
        for call in block.calls:
            self.called[call.name] = self.called.get(call.name, 0) + 1
            if not call.well_typed and call.name not in self.strict:
                self.lenient.add(call.name)

    def learn_strict(self, block, stack):
        """An error ended the session in `block`; `stack` names the calls it came
        through, innermost first: the innermost that the block made gets bad arguments
        rarely from now on, and, when every call of it was well-typed, it is called
        less often (its signature lets through what it refuses)."""
        names = block.names()
        for function in stack:
            if function in names:
                self.strict.add(function)
                self.lenient.discard(function)
                if all(c.well_typed and c.in_range for c in block.calls if c.name == function) \
                        and function in self.names:
                    index = self.names.index(function)
                    self.weights[index] = max(self.weights[index] / 4, 0.05)
                return function
        return None

    # -- values ---------------------------------------------------------------------

    def _pooled(self, alt):
        found = [(key, v) for key, pool in self.pools.items() if fits(alt, self.pool_alts[key])
                 for v in pool]
        if not found:
            return None
        key, variable = self.rng.choice(found)
        if key in self.maybe_nil:
            # A call of its producer may have answered NIL instead: then a stand-in.
            return f'IIF(VALTYPE({variable}) == "U", {self._stand_in(alt)}, {variable})'
        return variable

    def _produced(self, alt, depth):
        names = [n for key, producers in self.producers.items()
                 if fits(alt, self.pool_alts[key]) for n in producers]
        if not names or depth >= 3:
            return None
        return self.call(depth + 1, self.rng.choice(names), allow_bad=False)[0]

    def value(self, kind, depth=0):
        """A well-typed value of the kind: (text, assigned pool variables)."""
        alt = self.rng.choice(kind.alts)
        return self.alt_value(alt, depth)

    def alt_value(self, alt, depth):
        rng = self.rng
        base = alt.base
        if base == "literal":
            return '"' + alt.literal + '"'
        if base in NUMERIC:
            text = values.number(alt, rng)
            # Outside a declared range the function may refuse the number.
            self.out_of_range |= not values.inside(alt, text)
            return text
        if base == "any":
            return self.alt_value(type(alt)(rng.choice(["number", "text", "logical", "nil",
                                                        "array", "date"])), depth)
        if base == "array":
            pooled = self._pooled(alt) if rng.random() < 0.6 else None
            if pooled:
                return pooled
            count = alt.size if alt.size is not None else rng.choice([0, 1, 2, 3, 5])
            if alt.element is not None and depth < 4:
                return "{" + ", ".join(self.value(alt.element, depth + 1)
                                       for _ in range(count)) + "}"
            if alt.size is not None:
                return "{" + ", ".join(values.bad_value(rng, 2) for _ in range(count)) + "}"
            return "{" + ", ".join(values.bad_value(rng, 2)
                                   for _ in range(rng.randrange(0, 5))) + "}"
        if base == "block":
            return self.code_block_value(depth)
        if base == "funcname":
            return '"' + rng.choice(self.names) + '"'
        if base == "callback":
            return '"' + (rng.choice(self.callbacks) if self.callbacks else "") + '"'
        if base == "dlgbytes" and rng.random() < 0.4:
            data, _ = templates.random_template(rng)
            return templates.text_expression(data).replace("CHR(0)", "Z0")
        if base in NUMBER_HANDLES and rng.random() < 0.08:
            # A handle of the right type that names nothing of the kind: no window,
            # a window of no dialog, an object already gone.
            return rng.choice(["0", "(-1)", "1", "0x10020", "65537"])
        if base in HANDLE_KINDS or base == "date":
            pooled = self._pooled(alt) if rng.random() < 0.85 else None
            if pooled:
                return pooled
            produced = self._produced(alt, depth) if rng.random() < 0.7 else None
            if produced:
                return produced
        plain = values.plain(base, rng)
        if plain is not None:
            return plain
        if base in HANDLE_KINDS:
            return self._stand_in(alt)
        return values.bad_value(rng, 2)

    def _stand_in(self, alt):
        """A value of a handle kind when no call has made one yet: of its script type."""
        base = alt.base
        if base in TEXT_HANDLES:
            return '""'
        if base == "paintentry":
            return '{"", {}}'  # its producer, PURGEPAINT, may answer NIL
        if base in ARRAY_HANDLES or base == "array":
            return self._produced(alt, 2) or "{}"
        if base in OPAQUE:
            return self._produced(alt, 2) or "NIL"
        if base == "date":
            return "DATE()"
        return self.rng.choice(["0", "1", "(-1)", "65536", "0x10020"])

    def code_block_value(self, depth):
        """A code block for a callback or EVAL: its parameters are what a dialog
        callback gets (window, message, wParam, lParam); it answers a number."""
        if depth >= 2 or self.rng.random() < 0.5:
            return "{|h, m, w, l| " + self.rng.choice(["0", "1", "NIL", ".T.", "h"]) + "}"
        inner, _ = self.call(depth + 1, allow_bad=False)
        return "{|h, m, w, l| " + inner + ", 0}"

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

    def call(self, depth=0, name=None, allow_bad=True, prelude=None):
        """(call text, CallRecord). `prelude` collects the assignments that by-reference
        arguments need before the call."""
        rng = self.rng
        name = name or self.pick_function()
        signature = self.functions[name].signature
        nested_from = len(self.current.calls) if self.current is not None else 0
        outer_out_of_range, self.out_of_range = self.out_of_range, False
        if signature is None:
            args = [values.bad_value(rng) for _ in range(rng.choice([0, 1, 2, 2, 3, 4, 5, 6, 8]))]
            record = CallRecord(name, well_typed=False, signed=False)
        else:
            args = []
            for param in signature.params:
                copies = rng.choice([0, 1, 1, 2, 3]) if param.repeats else 1
                for _ in range(copies):
                    if param.optional and rng.random() < 0.25:
                        args.append(rng.choice(["", "NIL"]))
                    elif param.by_ref and prelude is not None:
                        variable = self._by_reference(param.kind, depth, prelude)
                        args.append("@" + variable)
                    else:
                        args.append(self.value(param.kind, depth))
            record = CallRecord(name, well_typed=True, signed=True)
            share = (BAD_CALL_SHARE_STRICT if name in self.strict
                     else BAD_CALL_SHARE if name in self.lenient else BAD_CALL_SHARE_UNKNOWN)
            if allow_bad and rng.random() < share:
                record.well_typed = False
                required = [i for i, p in enumerate(signature.params) if not p.optional]
                if required and rng.random() < 0.2:
                    args[rng.choice(required)] = ""  # a required argument left out
                elif args:
                    args[rng.randrange(len(args))] = values.bad_value(rng)
                else:
                    args.append(values.bad_value(rng))
            elif any(p.by_ref for p in signature.params) and prelude is None:
                record.well_typed = False  # by-reference parameters given by value
        record.in_range = not self.out_of_range
        self.out_of_range = outer_out_of_range
        args = self._special_arguments(name, args)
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
        return text, record

    def _by_reference(self, kind, depth, prelude):
        alt = self.rng.choice(kind.alts)
        key = pool_key(alt)
        if pooled_alts(type(kind)((alt,))):
            self.pool_alts.setdefault(key, alt)
        variable = self._new_variable(key)
        prelude.append((f"{variable} := {self.alt_value(alt, depth + 1)}", (key, variable)))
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
        if signature and signature.result and rng.random() < 0.8:
            alts = pooled_alts(signature.result)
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
        expressions = []
        if "WVT_CREATEDIALOGDYNAMIC" in self.functions and rng.random() < 0.04:
            expressions.append(self._template_probe(block))
        for _ in range(rng.choice([1, 1, 2, 2, 3, 4])):
            expressions.append(self._expression(block, prelude))
        for assignment, pooled in prelude:
            block.assigned.append(pooled)
        text = ", ".join([assignment for assignment, _ in prelude] + expressions)
        return wire.command("BLK", _framed(text.encode("latin-1")))

    def fuzz_block(self, quick=False):
        """The next block of the session, ended by its echo. A quick block calls no
        function that waits for a person (a block the client may drop in part must not
        leave a wait behind that the fuzzer would blame on the next one)."""
        for _ in range(20):
            block = self._fuzz_block()
            if not ((quick or block.cut_short) and block.waits_for_person):
                return block
            self.seq -= 1
        return self._echo_only()

    def _echo_only(self):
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
        """A block whose one call has an argument of a kind its function does not take:
        the error handler's designed end of a session, when the function checks it."""
        self.seq += 1
        block = Block(self.seq, b"")
        strict = sorted(self.strict) or self.names
        name = self.rng.choice(strict)
        signature = self.functions[name].signature
        count = len(signature.params) if signature else 1
        args = [values.bad_value(self.rng) for _ in range(max(1, count))]
        text = f"{name}({', '.join(args)})"
        block.calls.append(CallRecord(name, False, signature is not None))
        self.current = None
        block.echo = ECHO_BASE - self.seq
        block.data = (wire.command("BLK", _framed(text.encode("latin-1")))
                      + wire.command("BLK", f"WVT_KEY({block.echo})") + wire.MARKER)
        return block


def _framed(payload):
    """The payload with the block end marker taken out, so that a block stays one block."""
    while wire.MARKER in payload or b"</BLK>" in payload:
        payload = payload.replace(wire.MARKER, b"|/END").replace(b"</BLK>", b"</BL>")
    return payload
