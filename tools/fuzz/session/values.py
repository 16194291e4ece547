"""Literal values of the block language, by kind, for the grammar.

Each generator returns expression text and the class of the value (learning.py keeps
what a function refused by class): `number(alt, rng)` gives a number mostly inside a
range the signature names ("in"), sometimes at or past its ends ("bound") or an edge
number ("edge"): those are legal, and the function must be lenient; `bad(rng)` gives
a value chosen without regard to the kind ("nil", "number", "text", ...), or a
hostile one of the same kind (huge texts, special numbers).
Handles and other values that only calls make come from the grammar's pools; what is
here stands in for them when no call has made one yet.
"""

import re

# Infinities and NaN (the language has no exponent literals), and divisions by zero.
INFINITY = "(10^308*10^308)"
SPECIAL = [INFINITY, "(-" + INFINITY + ")", f"({INFINITY}-{INFINITY})", "(0/0)", "(1/0)",
           "(10^-320)", "-0.0"]
EDGE_NUMBERS = ["0", "1", "-1", "2", "255", "256", "1000", "32767", "-32768", "65535", "65536",
                "2147483647", "-2147483648", "2147483648", "4294967295", "4294967296",
                "9007199254740993", "(10^308)", "0.5", "0x7FFFFFFF", "0xFFFFFFFF", "-99999999"]
WORDS = ["", "a", "W+/B", "N/W", "*", "%s%s%n%x", "Courier New", "Terminal", "&", "TRUE",
         "1;2;3", "0;72;W+/B", "*.*", "Text Files|*.txt", "..", "CON", "NUL", "1101", "Arial",
         "THUD", "ZZZ", "fz.txt", "sub\\fz.dat", "MS Sans Serif", "EDIT", "BUTTON", "STATIC"]
# Texts over the sizes that fixed buffers of the platform hold (window texts, file
# names, messages).
HUGE = ["SPACE(65536)", "SPACE(1000000)", "REPLICATE(\"ab\", 100000)",
        "REPLICATE(CHR(0), 70000)", "REPLICATE(\"%s\", 50000)", "SPACE(300)", "REPLICATE(\"x\", 261)"]
COLOURS = ["W+/B", "N/W", "GR+/N", "W/R*", "B/BG,W+/B", "X", "", "W+/B,N/W,R/G,BG+/RB",
           "15/1", "N+/W*"]
DATES = ['CTOD("12/31/99")', 'CTOD("02/29/00")', 'STOD("20240229")', 'STOD("19000101")',
         "DATE()", 'CTOD("")', "(DATE() + 36500)", "(DATE() - 800000)", 'STOD("99991231")']
# Window messages: the text and list messages that fill a buffer given in lParam, and
# some that change a window's state.
MESSAGES = [12, 13, 14, 0x000B, 0x0010, 0x0111, 0x0180, 0x0181, 0x0182, 0x0186, 0x0188, 0x0189,
            0x018A, 0x0191, 0x0198, 0x01A0, 0x0143, 0x0144, 0x0146, 0x0148, 0x0149, 0x014E,
            0x00C4, 0x00CE, 0x00B0, 0x00BA, 0x00BB, 0x0400, 0x8000, 0, 0xFFFF, 0x7FFFFFFF]
KEYS = [13, 27, 8, 9, 32, 65, 97, 5, 24, 19, 4, 1, 6, 18, 3, 22, 7, -1, -9, -40, 28, 286,
        1001, 1002, 1003, 1006, 1024, 1101, 0, 65535]
# Keys that cancel the program when a key read takes them (Alt+C, Ctrl+Break): typed
# ahead, one ends the session by design, so they are rare.
CANCEL_KEYS = [302, 256]
CANCEL_KEY_SHARE = 0.005


WIDE = 65536  # a range wider than this is drawn mostly by its magnitude


def _number_in(low, high, whole, rng):
    if low is None:
        low, high = -1000.0, 100000.0
    elif high - low > WIDE and rng.random() < 0.9:
        # Evenly drawn, nearly every value of a wide range (a length up to the
        # runtime's longest text) would be near its top.
        span = int(high - low)
        return _number_text(low + min(span, int(2 ** rng.uniform(0, span.bit_length())) - 1))
    if whole:
        return str(rng.randint(int(max(low, -2**53)), int(min(high, 2**53))))
    return f"{rng.uniform(low, high):.3f}"


def inside(alt, text):
    """Whether a number text that number() gave lies in the alternative's declared
    range (always, when it declares none)."""
    if alt.low is None:
        return True
    try:
        value = float(int(text.strip("()"), 0)) if re.fullmatch(r"\(?-?(0x)?[0-9A-Fa-f]+\)?",
                                                              text) else float(text.strip("()"))
    except ValueError:
        return False  # an expression: an infinity, a power of ten
    return alt.low <= value <= alt.high


def number(alt, rng, whole=False):
    """A number for a number-like alternative: inside its range most of the time."""
    low, high = alt.low, alt.high
    if alt.base == "count":
        low, high = (0.0, 200.0) if low is None else (low, high)
        whole = True
    elif alt.base == "index":
        low, high = (1.0, 30.0) if low is None else (low, high)
        whole = True
    elif alt.base == "int":
        whole = True
    pick = rng.random()
    if pick < 0.8:
        return _number_in(low, high, whole, rng), "in"
    if pick < 0.9 and low is not None:
        return rng.choice([_number_text(low - 1), _number_text(high + 1), _number_text(low),
                           _number_text(high)]), "bound"
    return rng.choice(EDGE_NUMBERS), "edge"


def _number_text(value):
    value = int(value) if value == int(value) else value
    return str(value) if value >= 0 else f"({value})"


def random_text(rng):
    length = rng.choice([1, 2, 5, 20, 80, 300])
    alphabet = [chr(c) for c in range(32, 256) if chr(c) not in "\"|\\"]
    return '"' + "".join(rng.choice(alphabet) for _ in range(length)) + '"'


def text(rng):
    pick = rng.random()
    if pick < 0.75:
        return '"' + rng.choice(WORDS).replace('"', "") + '"', "word"
    if pick < 0.95:
        return random_text(rng), "random"
    return rng.choice(HUGE), "huge"


def plain(base, rng):
    """(text, class) of a base kind that needs no pool, or None for a kind only calls make."""
    if base == "text":
        return text(rng)
    value = _plain(base, rng)
    return None if value is None else (value, "plain")


def _plain(base, rng):
    if base == "nil":
        return "NIL"
    if base == "logical":
        return rng.choice([".T.", ".F."])
    if base == "char":
        return f"CHR({rng.randrange(256)})" if rng.random() < 0.3 else \
            '"' + rng.choice("aZ09 *!?~") + '"'
    if base == "colour":
        return '"' + rng.choice(COLOURS) + '"'
    if base == "date":
        return rng.choice(DATES)
    if base == "key":
        return str(rng.choice(CANCEL_KEYS if rng.random() < CANCEL_KEY_SHARE else KEYS))
    if base == "message":
        return str(rng.choice(MESSAGES))
    if base == "property":
        return str(rng.choice(list(range(0, 64)) + [1000, 1001, 1002, 1003, 1004, 9999, -1]))
    if base == "rgb":
        return str(rng.choice([0, 0xFFFFFF, 0x0000FF, 0x808080, rng.randrange(0x1000000),
                               -1, 0x1000000]))
    if base == "form":
        return '"' + "^".join(form_field(rng) for _ in range(rng.choice([1, 1, 2, 3]))) + '"'
    if base == "screen":
        return '"' + "x" * rng.choice([0, 2, 160, 4000]) + '"'
    if base == "timer":
        # Not the client's own timers (5001 receive, 5002 keys, 5010 type-ahead, 5020
        # clock): a block that stops or slows them stops its own session by design.
        return str(rng.choice([1, 2, 3, 7, 42, 1001, 5000, 5003, 9000]))
    return None


def form_field(rng):
    """One field of a GETFORM field-spec: nine positions, none holding "^" or ","."""
    kind = rng.choice(["C", "N", "D", "L", "c", ""])
    value = {"C": rng.choice(["", "abc", "Zemra Client"]), "N": rng.choice(["12", "-3.5", "x"]),
             "D": rng.choice(["", "12/31/99", "02/30/00"]), "L": rng.choice(["T", "F", "t"])}
    return ",".join([rng.choice(["Name", "", "A label"]), kind, str(rng.choice([0, 1, 5, 20, 80])),
                     str(rng.choice([0, 2])), rng.choice(["", "@!", "999", "@K", "XXXX"]),
                     str(rng.randrange(25)), str(rng.randrange(80)),
                     rng.choice(["", "W+/B", "N/W"]), value.get(kind, "free")])


# Classes of bad values and their shares.
BAD_CLASSES = (("nil", 20), ("number", 15), ("text", 15), ("logical", 10), ("date", 10),
               ("array", 10), ("block", 10), ("hostile", 10))


def bad(rng, cls=None, depth=0):
    """(text, class) of a value chosen without regard to the kind the parameter wants;
    of the class given, else of one drawn by its share."""
    cls = cls or rng.choices([c for c, _ in BAD_CLASSES], weights=[w for _, w in BAD_CLASSES])[0]
    if cls == "nil":
        value = "NIL"
    elif cls == "number":
        value = rng.choice(EDGE_NUMBERS + SPECIAL)
    elif cls == "text":
        value = text(rng)[0]
    elif cls == "logical":
        value = rng.choice([".T.", ".F."])
    elif cls == "date":
        value = rng.choice(DATES)
    elif cls == "array":
        value = "{" + ", ".join(bad_value(rng, depth + 1)
                                for _ in range(rng.randrange(0, 5) if depth < 2 else 0)) + "}"
    elif cls == "block":
        value = "{|a, b| " + bad_value(rng, depth + 1) + "}" if depth < 2 else "{|| 0}"
    else:
        value = rng.choice(HUGE + SPECIAL)
    return value, cls


def bad_value(rng, depth=0):
    """The text of a value chosen without regard to the kind the parameter wants."""
    return bad(rng, depth=depth)[0]

