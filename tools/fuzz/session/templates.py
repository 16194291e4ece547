"""Dialog templates as bytes: random ones for the grammar, and the platform's reading.

A code block may hand a dialog function a compiled template as text (source kind 2).
The client must refuse bytes that the platform would read past their end. The grammar
writes such templates itself (random headers, controls, class and title forms, and
creation data of every count, odd ones too), and `platform_reading` reads them the way
the platform's dialog manager does (Wine's reader: names as 0xFFFF and an ordinal or
zero-ended strings of 16-bit units, creation data as a count of bytes that the reader
skips in whole units, rounding an odd count down, each control from the next 4-byte
boundary). A template that the platform reads past its end and that the client still
turned into a dialog is a finding of the block that did it.
"""

import struct

DS_SETFONT = 0x40
DS_NOFAILCREATE = 0x10
WS_POPUP_VISIBLE_CAPTION = 0x80000000 | 0x10000000 | 0x00C00000
WS_CHILD_VISIBLE = 0x50000000
CLASS_ORDINALS = (0x80, 0x81, 0x82, 0x83, 0x84, 0x85)
CLASS_NAMES = ("BUTTON", "EDIT", "STATIC", "LISTBOX", "COMBOBOX", "msctls_progress32")


def _text(value):
    return value.encode("utf-16-le") + b"\0\0"


def _name_or_ordinal(rng, names):
    pick = rng.random()
    if pick < 0.4:
        return struct.pack("<HH", 0xFFFF, rng.choice(CLASS_ORDINALS) if names is CLASS_NAMES
                           else rng.randrange(1, 0x10000))
    if pick < 0.55:
        return b"\0\0"
    return _text(rng.choice(names))


def _align(data):
    return data + b"\0" * (-len(data) % 4)


def random_template(rng):
    """(bytes, ids written): a template of 0 to 6 controls, plain or extended."""
    extended = rng.random() < 0.4
    style = WS_POPUP_VISIBLE_CAPTION | (DS_NOFAILCREATE if rng.random() < 0.7 else 0)
    if rng.random() < 0.5:
        style |= DS_SETFONT
    count = rng.choice([0, 1, 1, 2, 3, 4, 6])
    if extended:
        data = struct.pack("<HHIII", 1, 0xFFFF, 0, 0, style)
    else:
        data = struct.pack("<II", style, 0)
    data += struct.pack("<Hhhhh", count, rng.randrange(0, 40), rng.randrange(0, 40),
                        rng.randrange(20, 200), rng.randrange(20, 120))
    data += rng.choice([b"\0\0", struct.pack("<HH", 0xFFFF, rng.randrange(1, 100))])  # menu
    data += b"\0\0" if rng.random() < 0.8 else _text("#32770")  # class
    data += _text(rng.choice(["", "Fuzz", "Dialog " + str(rng.randrange(1000))]))
    if style & DS_SETFONT:
        data += struct.pack("<H", rng.choice([8, 9, 10]))
        if extended:
            data += struct.pack("<HBB", 400, 0, 1)
        data += _text(rng.choice(["MS Shell Dlg", "Tahoma", ""]))
    ids = []
    for _ in range(count):
        data = _align(data)
        ident = rng.randrange(1, 2000)
        ids.append(ident)
        x, y, cx, cy = (rng.randrange(0, 150) for _ in range(4))
        control_style = WS_CHILD_VISIBLE | rng.randrange(0, 16)
        if extended:
            data += struct.pack("<IIIhhhhI", 0, 0, control_style, x, y, cx, cy, ident)
        else:
            data += struct.pack("<IIhhhhH", control_style, 0, x, y, cx, cy, ident)
        data += _name_or_ordinal(rng, CLASS_NAMES)
        data += _name_or_ordinal(rng, ("OK", "Cancel", "", "Text of a control"))
        extra = rng.choice([0, 0, 0, 0, 1, 2, 3, 4, 5, 7, 9, 16, 33])
        data += struct.pack("<H", extra)
        data += bytes(rng.randrange(256) for _ in range(extra))
    shape = rng.random()
    if shape < 0.1:
        data = data[:rng.randrange(0, len(data) + 1)]  # cut short
    elif shape < 0.2 and data:
        at = rng.randrange(len(data))
        data = data[:at] + bytes([rng.randrange(256)]) + data[at + 1:]  # one byte changed
    return data, ids


class _Reader:
    """Reads like the platform: every read is checked against the end only for the
    verdict; the platform itself would go on reading whatever memory follows."""

    def __init__(self, data):
        self.data = data
        self.at = 0
        self.past = False

    def word(self):
        if self.at + 2 > len(self.data):
            self.past = True
            self.at += 2
            return 0
        value = struct.unpack_from("<H", self.data, self.at)[0]
        self.at += 2
        return value

    def skip(self, count):
        self.at += count

    def text(self):
        while not self.past and self.word() != 0:
            pass

    def name(self):
        """0xFFFF and an ordinal, or a string (a first unit of 0: the empty one)."""
        first = self.word()
        if first == 0xFFFF:
            self.word()
        elif first != 0:
            self.text()

    def align(self):
        self.at += -self.at % 4


def platform_reading(data):
    """(reads past the end, control ids read) as the platform's dialog manager reads
    the bytes."""
    r = _Reader(data)
    version, signature = r.word(), r.word()
    extended = version == 1 and signature == 0xFFFF
    if extended:
        r.skip(8)
        style = r.word() | r.word() << 16
    else:
        style = version | signature << 16
        r.skip(4)
    count = r.word()
    r.skip(8)
    r.name()  # menu
    r.name()  # class
    r.text()  # caption
    if style & DS_SETFONT and not r.past:
        point_size = r.word()
        if point_size != 0x7FFF:
            if extended:
                r.skip(4)
            r.text()
    ids = []
    for _ in range(count):
        if r.past:
            break
        r.align()
        r.skip(20 if extended else 16)
        ident = r.word() | (r.word() << 16 if extended else 0)
        ids.append(ident)
        r.name()  # class
        r.name()  # title
        extra = r.word()
        r.skip(extra // 2 * 2)
    past = r.past or r.at > len(data)
    return past, ids


def text_expression(data):
    """The bytes as an expression of the block language: quoted runs of plain
    characters, CHR() for the others, REPLICATE() for runs of one byte."""
    pieces = []
    plain = ""
    at = 0
    while at < len(data):
        byte = data[at]
        run = 1
        while at + run < len(data) and data[at + run] == byte and run < 255:
            run += 1
        if run >= 4:
            if plain:
                pieces.append('"' + plain + '"')
                plain = ""
            pieces.append(f"REPLICATE(CHR({byte}), {run})")
            at += run
            continue
        if 32 <= byte < 127 and chr(byte) not in "\"'|\\":
            plain += chr(byte)
        else:
            if plain:
                pieces.append('"' + plain + '"')
                plain = ""
            pieces.append(f"CHR({byte})")
        at += 1
    if plain:
        pieces.append('"' + plain + '"')
    return " + ".join(pieces) if pieces else '""'
