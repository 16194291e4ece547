"""What the client must answer, computed on the fuzzer's side: the cells a screen
region restores, the key line of each key the fuzzer types, and the results of the
runtime's pure text, number and array functions.

The oracles compare these with what the client sends back (oracles.py): a screen
region is followed in its block by a code command that sends a checksum of the
region's cells (SAVESCREEN) as a key line; a typed key comes back as its key line; a
pure call is compared with its value inside the block, whose key line says whether
the two were equal.
"""

import re
import zlib

SEPARATOR = b"</E?>"
INT_LOW, INT_HIGH = -2**31, 2**31 - 1
ATTRIBUTE_FALLBACK = 32   # the attribute of every cell when the attribute plane fails
CHECKSUM_MODULUS = 999983  # a prime: the checksum of a region's bytes stays below it


# -- screen regions ------------------------------------------------------------------

def leading_number(text):
    """The runtime's VAL of a text: blanks and tabs skipped, then an optional sign,
    digits and one decimal point; 0 when no digit comes."""
    found = re.match(rb"[ \t]*([-+]?)(\d*)(?:\.(\d*))?", text)
    sign, whole, fraction = found.group(1), found.group(2), found.group(3) or b""
    if not whole and not fraction:
        return 0
    value = int(whole or b"0") + (int(fraction) / 10 ** len(fraction) if fraction else 0)
    return -value if sign == b"-" else value


def _to_int(number):
    """A header number as the client keeps a coordinate: truncated, within 32 bits."""
    return max(INT_LOW, min(INT_HIGH, int(number)))


def inflate(stream, capacity):
    """One plane as the client inflates it: the bytes of one complete zlib stream at
    their real length (bytes after its end ignored), or None when the stream is
    damaged, cut short or would give more than `capacity` bytes."""
    inflater = zlib.decompressobj()
    try:
        data = inflater.decompress(stream, capacity + 1)
    except zlib.error:
        return None
    if len(data) > capacity or not inflater.eof:
        return None
    return data


def str2a(text, separator):
    """The pieces of the text that a separator ends, in order (the runtime's STR2A)."""
    pieces = text.split(separator)
    return pieces[:-1]


class Region:
    """A screen region as its payload gives it: the rectangle of the header (before
    the restore clamps it) and the cell buffer (character byte, attribute byte)."""

    def __init__(self, top, left, bottom, right, cells):
        self.top, self.left, self.bottom, self.right = top, left, bottom, right
        self.cells = cells

    def restored(self, max_row, max_col):
        """((top, left, bottom, right) on a screen of these bounds, the bytes its
        cells hold after the restore, as SAVESCREEN reads them back row by row): each
        coordinate clamped to the screen, a reversed pair swapped, and as many whole
        cells of the buffer as the rectangle has, from the buffer's start."""
        top, bottom = (max(0, min(v, max_row)) for v in (self.top, self.bottom))
        left, right = (max(0, min(v, max_col)) for v in (self.left, self.right))
        top, bottom = min(top, bottom), max(top, bottom)
        left, right = min(left, right), max(left, right)
        count = min((bottom - top + 1) * (right - left + 1), len(self.cells) // 2)
        return (top, left, bottom, right), self.cells[:2 * count]

    def to_json(self):
        return [self.top, self.left, self.bottom, self.right, self.cells.decode("latin-1")]

    @staticmethod
    def from_json(data):
        return Region(*data[:4], data[4].encode("latin-1"))


def decode_region(payload):
    """The Region of an SCR payload, or None where the client raises an error (fewer
    than two pieces, fewer than five header fields)."""
    pieces = str2a(payload, SEPARATOR)
    if len(pieces) < 2:
        return None
    fields = pieces[0].split(b";")
    if len(fields) < 5:
        return None
    top, left, bottom, right = (_to_int(leading_number(f)) for f in fields[:4])
    data = pieces[1]
    length = int(max(0, min(leading_number(fields[4]), len(data))))
    rows, cols = bottom - top + 1, right - left + 1
    cells = rows * cols if rows > 0 and cols > 0 else 0
    characters = inflate(data[:length], cells)
    attributes = inflate(data[length:], cells)
    if characters is None:
        buffer = b""
    elif attributes is None:
        buffer = bytes(b for c in characters for b in (c, ATTRIBUTE_FALLBACK))
    elif not attributes:
        buffer = characters  # the characters alone make the cell buffer
    else:
        buffer = bytes(b for i, c in enumerate(characters)
                       for b in (c, attributes[i % len(attributes)]))
    return Region(top, left, bottom, right, buffer)


def commands_of(block):
    """(tag, payload) of each command the client takes from a block's bytes (the
    marker already taken off), in order, up to the first it cannot take."""
    found = []
    rest = block
    while rest.startswith(b"<"):
        end = rest.find(b">")
        if end < 0:
            break
        tag = rest[1:end]
        rest = rest[end + 1:]
        close = rest.find(b"</" + tag + b">")
        if close < 0 or not tag.strip(b" \t\r\n"):
            break
        found.append((tag, rest[:close]))
        rest = rest[close + len(tag) + 3:]
    return found


def checksum(data):
    """The checksum that the check command computes in the client over a region."""
    value = 0
    for byte in data:
        value = (value * 31 + byte) % CHECKSUM_MODULUS
    return value


def screen_check_code(number, region, size_code, skip_code, sum_code):
    """The code command's body that reads back the region's cells after its restore:
    the screen's bounds (or `skip_code` while the clock is on, whose tick may draw
    into the region meanwhile) and the checksum of the cells of the clamped
    rectangle, clamped and swapped here with MIN and MAX, not by the runtime."""
    t, l, b, r = region.top, region.left, region.bottom, region.right
    return (f"ZQT := MIN(MAX({t}, 0), MAXROW()), ZQB := MIN(MAX({b}, 0), MAXROW()), "
            f"ZQL := MIN(MAX({l}, 0), MAXCOL()), ZQR := MIN(MAX({r}, 0), MAXCOL()), "
            f"ZQS := LEFT(SAVESCREEN(MIN(ZQT, ZQB), MIN(ZQL, ZQR), MAX(ZQT, ZQB), "
            f"MAX(ZQL, ZQR)), {len(region.cells) // 2 * 2}), ZQH := 0, "
            f"AEVAL(ARRAY(LEN(ZQS)), {{|x, i| ZQH := (ZQH * 31 + ASC(SUBSTR(ZQS, i, 1))) "
            f"% {CHECKSUM_MODULUS}}}), "
            f"WVT_KEY(IIF(SETCLOCK(), {skip_code}, {size_code} - (MAXROW() * 1000 + MAXCOL()))), "
            f"WVT_KEY({sum_code} - ZQH)")


# -- keys ----------------------------------------------------------------------------

def _key_rows():
    """(keys as xdotool names them, the key codes the console queues for them: one,
    or none)."""
    rows = []
    # Navigation keys: normal, Shift, Alt, Ctrl.
    for name, codes in (("Prior", (18, 18, 409, 31)), ("Next", (3, 3, 417, 30)),
                        ("End", (6, 6, 415, 23)), ("Home", (1, 1, 407, 29)),
                        ("Left", (19, 19, 411, 26)), ("Up", (5, 5, 408, 397)),
                        ("Right", (4, 4, 413, 2)), ("Down", (24, 24, 416, 401)),
                        ("Insert", (22, 22, 418, 402)), ("Delete", (7, 7, 419, 403))):
        for modifier, code in zip(("", "shift+", "alt+", "ctrl+"), codes):
            rows.append((modifier + name, code))
    # Function keys; plain F11 is the measuring hooks' key, and Alt+F4 is left out.
    for n in range(1, 13):
        normal = {1: 28, 11: -40, 12: -41}.get(n, 1 - n)
        shift = {11: -42, 12: -43}.get(n, -9 - n)
        alt = {11: -46, 12: -47}.get(n, -29 - n)
        ctrl = {11: -44, 12: -45}.get(n, -19 - n)
        for modifier, code in zip(("", "shift+", "alt+", "ctrl+"), (normal, shift, alt, ctrl)):
            if (modifier, n) not in (("", 11), ("alt+", 4)):
                rows.append((f"{modifier}F{n}", code))
    # Keypad operators: their characters without a modifier, their own codes with one.
    # Alt drops the character message that follows; Ctrl does not, and the platform
    # makes one of the operator's character: its code follows.
    for name, char, alt, ctrl in (("KP_Multiply", 42, 311, 406), ("KP_Add", 43, 334, 400),
                                  ("KP_Subtract", 45, 330, 398), ("KP_Divide", 47, 420, 405)):
        rows += [(name, char), ("alt+" + name, alt), ("ctrl+" + name, (ctrl, char))]
    # Control characters (Ctrl+Backspace left out: which character the platform makes
    # of it decides its code).
    rows += [("BackSpace", 8), ("shift+BackSpace", 423),
             ("Tab", 9), ("shift+Tab", 271), ("ctrl+Tab", 404), ("ctrl+shift+Tab", 423),
             ("Return", 13), ("shift+Return", 13), ("ctrl+Return", 10),
             ("Escape", 27), ("shift+Escape", 27)]
    # Characters, Ctrl with letters, Alt with the keys of the scan table (Alt+C, a
    # cancel key, left out).
    rows += [(c, ord(c)) for c in "azAZ09"]
    rows += [("space", 32), ("minus", 45), ("period", 46), ("shift+1", 33)]
    rows += [(f"ctrl+{c}", ord(c) - 96) for c in "abhijmz"]
    rows += [("alt+1", 376), ("alt+0", 385), ("alt+minus", 45), ("alt+equal", 387),
             ("alt+q", 272), ("alt+p", 281), ("alt+a", 286), ("alt+l", 294),
             ("alt+z", 300), ("alt+m", 306), ("alt+BackSpace", 270)]
    # Keys that queue nothing (Alt alone left out: where the console passes key-downs
    # on to the system, its release opens the window menu).
    rows += [("Shift_L", ()), ("Control_L", ()), ("Scroll_Lock", ())]
    return [(key, codes if isinstance(codes, tuple) else (codes,)) for key, codes in rows]


KEYS = _key_rows()


def key_lines(typed):
    """The key codes whose lines the typed keys must bring, in order."""
    table = dict(KEYS)
    return [code for key in typed for code in table[key]]


# -- pure functions ------------------------------------------------------------------

ALPHABET = "abcxyzABCXYZ0159 .,-_*"


def _text(rng, low=0, high=8):
    return "".join(rng.choice(ALPHABET) for _ in range(rng.randint(low, high)))


def literal(value):
    """The value as the expression language writes it."""
    if isinstance(value, bool):
        return ".T." if value else ".F."
    if isinstance(value, str):
        assert '"' not in value
        return f'"{value}"'
    if isinstance(value, float) and value.is_integer():
        return str(int(value))
    return repr(value)


def substr(text, start, count=None):
    if start < 0:
        start = max(0, len(text) + start)
    elif start > 0:
        start -= 1
    if start >= len(text) or (count is not None and count <= 0):
        return ""
    return text[start:] if count is None else text[start:start + count]


def padc(text, width, fill=" "):
    left = (width - len(text)) // 2
    return fill * left + text + fill * (width - len(text) - left)


def strtran(text, find, replace, start=1, count=None):
    out, at, seen, done = [], 0, 0, 0
    while True:
        found = text.find(find, at)
        if found < 0 or (count is not None and done >= count):
            break
        seen += 1
        out.append(text[at:found])
        if seen >= start:
            out.append(replace)
            done += 1
        else:
            out.append(find)
        at = found + len(find)
    return "".join(out) + text[at:]


def signed_mod(a, b):
    """MOD: the remainder with the sign of the divisor."""
    result = a - b * int(a / b)
    if result != 0 and (result < 0) != (b < 0):
        result += b
    return result


def round_half_away(value, decimals):
    scale = 10 ** -decimals
    quotient = abs(value) / scale
    rounded = int(quotient) + (1 if quotient - int(quotient) >= 0.5 else 0)
    return int(rounded * scale) * (1 if value >= 0 else -1)


def str_number(value, width=10, decimals=0):
    text = f"{value:.{decimals}f}"
    return "*" * width if len(text) > width else text.rjust(width)


def _numbers(rng, count):
    return [rng.randint(-9, 99) for _ in range(count)]


def _array_literal(items):
    return "{" + ", ".join(literal(v) for v in items) + "}"


def pure_case(rng, available):
    """(expression, expected value) of one call of a pure function that the program
    registers, with literal arguments; None when it registers none of them."""
    makers = [(name, maker) for name, maker in PURE_MAKERS if name in available]
    if not makers:
        return None
    _, maker = rng.choice(makers)
    return maker(rng)


def _substr(rng):
    text = _text(rng)
    start = rng.randint(-10, 10)
    if rng.random() < 0.5:
        return f"SUBSTR({literal(text)}, {start})", substr(text, start)
    count = rng.randint(-2, 10)
    return f"SUBSTR({literal(text)}, {start}, {count})", substr(text, start, count)


def _left_right(rng):
    text, count = _text(rng), rng.randint(-2, 10)
    if rng.random() < 0.5:
        return f"LEFT({literal(text)}, {count})", text[:max(0, count)]
    return f"RIGHT({literal(text)}, {count})", text[max(0, len(text) - count):] if count > 0 else ""


def _at(rng, name):
    text = _text(rng, 0, 10)
    needle = substr(text, rng.randint(1, 8), rng.randint(1, 3)) if rng.random() < 0.7 \
        else _text(rng, 1, 2)
    if name == "AT":
        where = text.find(needle) + 1 if needle else 0
    else:
        where = text.rfind(needle) + 1 if needle else 0
    return f"{name}({literal(needle)}, {literal(text)})", where


def _case(rng, name):
    text = _text(rng)
    return f"{name}({literal(text)})", text.upper() if name == "UPPER" else text.lower()


def _trim(rng, name):
    text = " " * rng.randint(0, 3) + _text(rng) + " " * rng.randint(0, 3)
    expected = {"TRIM": text.rstrip(" "), "RTRIM": text.rstrip(" "), "LTRIM": text.lstrip(" "),
                "ALLTRIM": text.strip(" ")}[name]
    return f"{name}({literal(text)})", expected


def _pad(rng, name):
    text = _text(rng)
    width = len(text) + rng.randint(0, 6)
    fill = rng.choice([None, "*", "x", " "])
    call = f"{name}({literal(text)}, {width}" + (f", {literal(fill)})" if fill else ")")
    fill = fill or " "
    if name == "PADL":
        return call, text.rjust(width, fill)
    if name == "PADR":
        return call, text.ljust(width, fill)
    return call, padc(text, width, fill)


def _padr_cut(rng):
    text = _text(rng, 2, 8)
    width = rng.randint(0, len(text))
    return f"PADR({literal(text)}, {width})", text[:width]


def _space_replicate(rng, name):
    count = rng.randint(0, 12)
    if name == "SPACE":
        return f"SPACE({count})", " " * count
    text = _text(rng, 0, 3)
    return f"REPLICATE({literal(text)}, {count})", text * count


def _strtran(rng):
    text = _text(rng, 0, 12)
    find = substr(text, rng.randint(1, 10), rng.randint(1, 2)) or "a"
    replace = _text(rng, 0, 3)
    if rng.random() < 0.5:
        return (f"STRTRAN({literal(text)}, {literal(find)}, {literal(replace)})",
                strtran(text, find, replace))
    start, count = rng.randint(1, 3), rng.randint(1, 3)
    return (f"STRTRAN({literal(text)}, {literal(find)}, {literal(replace)}, {start}, {count})",
            strtran(text, find, replace, start, count))


def _chr_asc(rng):
    if rng.random() < 0.5:
        code = rng.randint(0, 255)
        return f"ASC(CHR({code}))", code
    text = _text(rng, 0, 3)
    return f"ASC({literal(text)})", ord(text[0]) if text else 0


def _len(rng):
    if rng.random() < 0.5:
        text = _text(rng, 0, 12)
        return f"LEN({literal(text)})", len(text)
    items = _numbers(rng, rng.randint(0, 5))
    return f"LEN({_array_literal(items)})", len(items)


def _is(rng, name):
    text = _text(rng, 0, 3)
    first = text[:1]
    ok = first.isdigit() if name == "ISDIGIT" else (first.isalpha() and first.isascii())
    return f"{name}({literal(text)})", bool(text) and ok


def _int_abs(rng, name):
    value = rng.choice([rng.randint(-500, 500), rng.randint(-400, 400) / 8])
    if name == "INT":
        return f"INT({literal(value)})", int(value)
    return f"ABS({literal(value)})", abs(value)


def _min_max(rng, name):
    a, b = _numbers(rng, 2)
    return f"{name}({a}, {b})", min(a, b) if name == "MIN" else max(a, b)


def _mod(rng):
    a = rng.randint(-50, 50)
    b = rng.choice([-7, -3, -2, 2, 3, 5, 7])
    return f"MOD({a}, {b})", signed_mod(a, b)


def _round(rng):
    decimals = rng.choice([0, -1, -2])
    value = rng.randint(-4000, 4000) / (2 if decimals == 0 else 1)
    return f"ROUND({literal(value)}, {decimals})", round_half_away(value, decimals)


def _val(rng):
    whole = rng.randint(-999, 999)
    text = rng.choice([f"{whole}", f"  {whole}", f"{whole}abc", f"{whole}.5", "x", "",
                       f" {abs(whole)}.25z"])
    return f"VAL({literal(text)})", float(leading_number(text.encode()))


def _str(rng):
    value = rng.randint(-99999, 99999)
    pick = rng.random()
    if pick < 0.4:
        return f"STR({value})", str_number(value)
    if pick < 0.7:
        width = rng.randint(1, 8)
        return f"STR({value}, {width})", str_number(value, width)
    exact = value / 4
    width = rng.randint(4, 12)
    return f"STR({literal(exact)}, {width}, 2)", str_number(exact, width, 2)


def _array(rng, name):
    items = _numbers(rng, rng.randint(1, 5))
    text = _array_literal(items)
    if name == "ASCAN":
        target = rng.choice(items + [1000])
        where = items.index(target) + 1 if target in items else 0
        return f"ASCAN({text}, {target})", where
    if name == "ARRAY":
        count = rng.randint(0, 9)
        return f"LEN(ARRAY({count}))", count
    if name == "ASIZE":
        count = rng.randint(0, 9)
        grown = (items + [None] * count)[:count]
        at = rng.randint(1, max(1, count))
        if count and grown[at - 1] is not None:
            return f"ASIZE({text}, {count})[{at}]", grown[at - 1]
        return f"LEN(ASIZE({text}, {count}))", count
    if name in ("AINS", "ADEL"):
        at = rng.randint(1, len(items))
        changed = (items[:at - 1] + [None] + items[at - 1:])[:len(items)] if name == "AINS" \
            else items[:at - 1] + items[at:] + [None]
        index = rng.randint(1, len(items))
        if changed[index - 1] is None:
            return f'VALTYPE({name}({text}, {at})[{index}])', "U"
        return f"{name}({text}, {at})[{index}]", changed[index - 1]
    if name == "ACLONE":
        index = rng.randint(1, len(items))
        return f"ACLONE({{{text}}})[1][{index}]", items[index - 1]
    # AADD answers the value it added, and the array grows by one.
    value = rng.randint(-9, 9)
    if rng.random() < 0.5:
        return f"AADD({text}, {value})", value
    return f"LEN(AEVAL({{{text}}}, {{|a| AADD(a, {value})}})[1])", len(items) + 1


PURE_MAKERS = [
    ("SUBSTR", _substr), ("LEFT", _left_right), ("RIGHT", _left_right),
    ("AT", lambda r: _at(r, "AT")), ("RAT", lambda r: _at(r, "RAT")),
    ("UPPER", lambda r: _case(r, "UPPER")), ("LOWER", lambda r: _case(r, "LOWER")),
    ("TRIM", lambda r: _trim(r, "TRIM")), ("RTRIM", lambda r: _trim(r, "RTRIM")),
    ("LTRIM", lambda r: _trim(r, "LTRIM")), ("ALLTRIM", lambda r: _trim(r, "ALLTRIM")),
    ("PADL", lambda r: _pad(r, "PADL")), ("PADR", lambda r: _pad(r, "PADR")),
    ("PADC", lambda r: _pad(r, "PADC")), ("PADR", _padr_cut),
    ("SPACE", lambda r: _space_replicate(r, "SPACE")),
    ("REPLICATE", lambda r: _space_replicate(r, "REPLICATE")),
    ("STRTRAN", _strtran), ("ASC", _chr_asc), ("LEN", _len),
    ("ISDIGIT", lambda r: _is(r, "ISDIGIT")), ("ISALPHA", lambda r: _is(r, "ISALPHA")),
    ("INT", lambda r: _int_abs(r, "INT")), ("ABS", lambda r: _int_abs(r, "ABS")),
    ("MIN", lambda r: _min_max(r, "MIN")), ("MAX", lambda r: _min_max(r, "MAX")),
    ("MOD", _mod), ("ROUND", _round), ("VAL", _val), ("STR", _str),
    ("ASCAN", lambda r: _array(r, "ASCAN")), ("ARRAY", lambda r: _array(r, "ARRAY")),
    ("ASIZE", lambda r: _array(r, "ASIZE")), ("AINS", lambda r: _array(r, "AINS")),
    ("ADEL", lambda r: _array(r, "ADEL")), ("ACLONE", lambda r: _array(r, "ACLONE")),
    ("AADD", lambda r: _array(r, "AADD")),
]
