"""Scenarios of the test terminal server: loading, command encoding and the built-in ones.

A scenario is a dict:
  reply         reply line template, "{port}" is the terminal port (None: no reply at all)
  silent_login  with reply None: seconds to hold the login connection open, silent,
                before closing it (default 0)
  terminal      "refuse": stop listening on the terminal port before the reply, so that
                every connect to it is refused; the login connection is then held until
                the client closes it or max_time
  expect_login  exact login line (without CR LF) to accept; any well-formed one if absent
  steps         list of steps played on the terminal connection, in order
  end           "close" (default), "reset" or "hold" (keep recording until max_time)
  max_time      seconds the whole run may take (default 60)

Steps ("op" defaults to "send"):
  send   {"commands": [cmd, ...]}       one block: the commands, then the block end marker
  cut    {"commands": [...], "at": n, "gap_ms": ms}
                                        the block's first n bytes, a pause, then the rest
  trickle {"commands": [...], "gap_ms": ms}
                                        the block one byte at a time, ms between bytes
  paced  {"commands": [...], "cuts": [n, ...] or "piece": bytes, "gaps_ms": [ms, ...]}
                                        the block in pieces, each cut at an offset (from
                                        the end when negative) or every `piece` bytes, with
                                        the pauses in turn between them (default 15 ms)
  flood  {"count": n, "size": bytes, "commands": [...], "variants": [[...], ...]}
                                        n blocks: the commands repeated, the variants in turn,
                                        or else ID blocks of the given size
  raw    {"data": text or bytes} / {"hex": "..."}  bytes exactly as given
  pause  {"ms": n}                      wait, still recording keys
  wait_keys {"count": n, "timeout": s}  wait for n key lines
  wait_key  {"code": k, "timeout": s}   wait for the key line of code k
  echo   {"row", "col", "width", "attr", "prompt", "until", "timeout", "code_at"}
                                        redraw a line region with the typed text per key
  hold   {"seconds": s}                 wait until the client ends or the time runs out
  close / reset                         end the terminal connection now

A step that is itself a command ({"crs": [5, 10, 1]}) is sent as a block of that command.

Commands: {"scr": region}, {"crs": [row, col, shape] or text}, {"id": text},
{"music": name}, {"clk_onoff": text}, {"clk_info": text}, {"blk": text},
{"tag": name, "payload": text}, {"raw": text or bytes}.
A region: top, left, bottom, right (bottom/right default to fit "lines"), fill, attr
(number or colour string), lines (rows of text from the top left), put [[row, col, text,
attr?]], paint [[row, col, count, attr]], boxes [[row, col, height, width, style?, attr?]],
char_plane / attr_plane (bytes or lists of numbers that replace a plane), damage_chars,
damage_attrs, header_length. Texts of regions are code page 437.
"""

import ast
import json
import os

import demo_screen
import wire

DEFAULT_REPLY = "CONNECT;0;{port}"
LOGIN_PORT = 2011  # the server's login port unless it is told another


class ScenarioError(ValueError):
    """A scenario that cannot be played as written."""


def _bytes(value, what):
    if isinstance(value, (bytes, bytearray)):
        return bytes(value)
    if isinstance(value, str):
        try:
            return value.encode("latin-1")
        except UnicodeEncodeError as error:
            raise ScenarioError(f"{what}: only characters up to U+00FF") from error
    if isinstance(value, list) and all(isinstance(item, int) for item in value):
        return bytes(value)
    raise ScenarioError(f"{what}: expected text or bytes, not {type(value).__name__}")


def region(layout):
    """The Region an "scr" layout describes, filled in."""
    lines = layout.get("lines", [])
    top, left = layout.get("top", 0), layout.get("left", 0)
    bottom = layout.get("bottom", top + max(len(lines), 1) - 1)
    right = layout.get("right", left + max([len(line) for line in lines] + [1]) - 1)
    area = wire.Region(top, left, bottom, right, layout.get("fill", " "), layout.get("attr", 0x07))
    for row, line in enumerate(lines):
        area.put(row, 0, line)
    for box in layout.get("boxes", []):
        area.box(*box)
    for item in layout.get("put", []):
        area.put(*item)
    for item in layout.get("paint", []):
        area.paint(*item)
    return area


def scr_command(layout):
    area = region(layout)
    chars = _bytes(layout["char_plane"], "char_plane") if "char_plane" in layout else area.chars
    attrs = _bytes(layout["attr_plane"], "attr_plane") if "attr_plane" in layout else area.attrs
    payload = wire.scr_payload(area.top, area.left, area.bottom, area.right, chars, attrs,
                               damage_chars=layout.get("damage_chars", False),
                               damage_attrs=layout.get("damage_attrs", False),
                               header_length=layout.get("header_length"))
    return wire.command("SCR", payload)


_SIMPLE_TAGS = {"id": "ID", "music": "MUSIC", "clk_onoff": "CLK_ONOFF", "clk_info": "CLK_INFO",
                "blk": "BLK"}


def command_bytes(cmd):
    """Wire bytes of one command of a scenario."""
    if not isinstance(cmd, dict):
        raise ScenarioError(f"command must be a dict, not {cmd!r}")
    if "tag" in cmd:
        return wire.command(cmd["tag"], _bytes(cmd.get("payload", ""), "payload"))
    if len(cmd) != 1:
        raise ScenarioError(f"command needs exactly one kind: {sorted(cmd)}")
    kind, value = next(iter(cmd.items()))
    if kind == "scr":
        return scr_command(value)
    if kind == "crs":
        payload = ";".join(str(item) for item in value) if isinstance(value, list) else value
        return wire.command("CRS", _bytes(payload, "crs"))
    if kind in _SIMPLE_TAGS:
        return wire.command(_SIMPLE_TAGS[kind], _bytes(value, kind))
    if kind == "raw":
        return _bytes(value, "raw")
    raise ScenarioError(f"unknown command kind {kind!r}")


def block_bytes(step):
    """One block of a "send" or "cut" step, marker included."""
    commands = step.get("commands")
    if commands is None:
        commands = [{key: value for key, value in step.items() if key != "op"}]
    return wire.block(command_bytes(cmd) for cmd in commands)


def paced_pieces(step, data):
    """The pieces of a "paced" step's block: cut at the step's offsets, or every
    `piece` bytes."""
    if "piece" in step:
        size = step["piece"]
        if not isinstance(size, int) or size < 1:
            raise ScenarioError("piece must be a positive number of bytes")
        cuts = list(range(size, len(data), size))
    else:
        cuts = [cut + len(data) if cut < 0 else cut for cut in step.get("cuts", [])]
    if not all(isinstance(cut, int) and 0 < cut < len(data) for cut in cuts) or \
            cuts != sorted(set(cuts)):
        raise ScenarioError("cuts must be offsets inside the block, in order")
    gaps = step.get("gaps_ms", [15])
    if not gaps or not all(isinstance(gap, (int, float)) and gap >= 0 for gap in gaps):
        raise ScenarioError("gaps_ms must be a list of pauses")
    bounds = [0] + cuts + [len(data)]
    return [data[start:end] for start, end in zip(bounds, bounds[1:])]


def flood_blocks(step):
    """The blocks of a "flood" step, built once: a list of distinct block byte strings."""
    if "variants" in step:
        return [wire.block(command_bytes(cmd) for cmd in commands)
                for commands in step["variants"]]
    if "commands" in step:
        return [block_bytes(step)]
    size = step.get("size", 6144)
    overhead = len(wire.command("ID", b"")) + len(wire.MARKER)
    if size < overhead + 1:
        raise ScenarioError(f"flood block size must be at least {overhead + 1}")
    filler = bytes(65 + (index % 26) for index in range(size - overhead))
    return [wire.block([wire.command("ID", filler)])]


def raw_bytes(step):
    if "hex" in step:
        return bytes.fromhex(step["hex"])
    return _bytes(step.get("data", b""), "raw data")


class Echo:
    """State of an echo step: the typed text, redrawn into a line region per key."""

    def __init__(self, step):
        self.row = step.get("row", 23)
        self.col = step.get("col", 0)
        self.width = step.get("width", 80 - self.col)
        self.attr = step.get("attr", "W+/N")
        self.prompt = wire.encode_text(step.get("prompt", ""))
        self.code_at = step.get("code_at")  # [row, col, width, attr] or None
        self.shape = step.get("shape", 1)
        self.typed = bytearray()
        self.last_code = None

    @property
    def text(self):
        return self.typed.decode("cp437")

    def key(self, code):
        """Takes one key code; returns the finished line on Enter, else None."""
        self.last_code = code
        if code == 13:
            line = self.text
            self.typed.clear()
            return line
        if code == 8:
            del self.typed[-1:]
        elif 32 <= code <= 255 and code != 127:
            self.typed.append(code)
        return None

    def redraw(self):
        room = max(self.width - len(self.prompt) - 1, 0)
        shown = bytes(self.typed[-room:]) if room else b""
        line = wire.Region(self.row, self.col, self.row, self.col + self.width - 1, " ",
                           self.attr)
        line.put(0, 0, self.prompt + shown)
        commands = [line.command()]
        if self.code_at:
            row, col, width, attr = self.code_at
            label = wire.Region(row, col, row, col + width - 1, " ", attr)
            code = "" if self.last_code is None else str(self.last_code)
            label.put(0, 0, f"Last key code: {code}")
            commands.append(label.command())
        cursor = self.col + len(self.prompt) + len(shown)
        commands.append(wire.command("CRS", f"{self.row};{cursor};{self.shape}".encode()))
        return wire.block(commands)


# ---- built-in scenarios -------------------------------------------------------------


def _text_screen(title, attr="W+/B"):
    return {"scr": {"top": 0, "left": 0, "bottom": 24, "right": 79, "attr": attr,
                    "put": [[0, 0, title.center(80), "N/W"]]}}


def _builtin_session(options):
    return {"steps": [{"commands": [_text_screen(options.get("title", "Session")),
                                    {"crs": [5, 10, 1]}]},
                      {"op": "pause", "ms": int(options.get("ms", 500))}],
            "end": options.get("end", "close")}


def _builtin_keys(options):
    return {"steps": [{"commands": [_text_screen("Keys"), {"crs": [12, 40, 1]}]},
                      {"op": "wait_key", "code": int(options.get("until", 27)),
                       "timeout": float(options.get("seconds", 30))}],
            "max_time": float(options.get("seconds", 30)) + 30}


def _builtin_wrong_reply(options):
    return {"reply": options.get("reply", "connect;0;{port}"), "steps": []}


def _builtin_flood(options):
    return {"steps": [_text_screen("Flood"),
                      {"op": "flood", "count": int(options.get("count", 10000)),
                       "size": int(options.get("size", 6144))},
                      {"op": "pause", "ms": int(options.get("ms", 1000))}],
            "max_time": float(options.get("max_time", 3600))}


def _builtin_idle(options):
    return {"steps": [_text_screen("Idle"), {"op": "hold",
                                             "seconds": float(options.get("seconds", 60))}],
            "max_time": float(options.get("seconds", 60)) + 60}


def _builtin_demo(options):
    # The "Session" box shows the port the client logged in on, unless port=... says
    # otherwise.
    return demo_screen.scenario(float(options.get("seconds", 600)),
                                options.get("server", "127.0.0.1"),
                                options.get("port", str(options["login_port"])))


_BUILTINS = {
    "demo": (_builtin_demo, "coloured screen, clock, cursor; echoes typed keys until Esc"),
    "session": (_builtin_session, "one full screen and a cursor, then close (end=reset)"),
    "keys": (_builtin_keys, "a screen, then record keys until the key until=27 arrives"),
    "wrong_reply": (_builtin_wrong_reply, "reply 'connect;0;port' (reply=...): quiet end"),
    "flood": (_builtin_flood, "count=10000 ID blocks of size=6144 bytes"),
    "idle": (_builtin_idle, "a screen, then nothing for seconds=60"),
}


def builtin_summaries():
    return [(name, summary) for name, (_, summary) in _BUILTINS.items()]


def load(name_or_path, options=None, login_port=LOGIN_PORT):
    """A built-in scenario by name, or a scenario file (JSON or a Python literal).

    login_port is the port the server listens on for the login, as the built-in
    scenarios show it."""
    options = {**(options or {}), "login_port": login_port}
    if name_or_path in _BUILTINS:
        scenario = _BUILTINS[name_or_path][0](options)
    elif os.path.isfile(name_or_path):
        with open(name_or_path, encoding="utf-8") as handle:
            text = handle.read()
        try:
            scenario = json.loads(text)
        except json.JSONDecodeError:
            try:
                scenario = ast.literal_eval(text)
            except (ValueError, SyntaxError) as error:
                raise ScenarioError(f"{name_or_path}: neither JSON nor a Python literal") \
                    from error
    else:
        raise ScenarioError(f"no built-in scenario or file named {name_or_path!r}")
    return validate(scenario)


def validate(scenario):
    """Checks the shape of a scenario and builds every block once, so errors show early."""
    if isinstance(scenario, list):
        scenario = {"steps": scenario}
    if not isinstance(scenario, dict) or not isinstance(scenario.get("steps", []), list):
        raise ScenarioError("a scenario is a dict with a list of steps")
    for index, step in enumerate(scenario.get("steps", [])):
        if not isinstance(step, dict):
            raise ScenarioError(f"step {index} is not a dict")
        op = step.get("op", "send")
        if op in ("send", "cut", "trickle"):
            block_bytes(step)
        elif op == "paced":
            paced_pieces(step, block_bytes(step))
        elif op == "flood":
            flood_blocks(step)
        elif op == "raw":
            raw_bytes(step)
    if scenario.get("end", "close") not in ("close", "reset", "hold"):
        raise ScenarioError(f"unknown end {scenario['end']!r}")
    return scenario
