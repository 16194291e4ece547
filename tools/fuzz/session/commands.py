"""The commands of a block other than code: screen regions, cursor, tones, clock, and
tags the client does not know.

SCR regions come as random rectangles, sometimes with fields out of range; their
planes are valid zlib streams of the right size most of the time, else junk, cut or
missing. Every payload keeps the block end marker out, so a command stays in its block.
"""

import wire

# Share of SCR, CRS and CLK_INFO commands whose fields or pieces are cut short: the
# client reads a missing field as script code does, with the bound error, and the error
# handler's Quit ends the session by design. Rare (about once in 3,000 blocks), so
# that sessions live long.
MISSING_FIELDS = 0.0005


def _framed(payload):
    while wire.MARKER in payload:
        payload = payload.replace(wire.MARKER, b"|/END")
    return payload


def _coordinate(rng, high):
    if rng.random() < 0.8:
        return str(rng.randrange(0, high))
    return rng.choice(["-1", "-5", str(high), str(high + 7), "99999", "2147483647",
                       "-2147483648", "", "x", "1e9", " 3"])


def _short_text(rng):
    alphabet = [chr(c) for c in range(1, 256) if chr(c) not in "\"\r\n"]
    return "".join(rng.choice(alphabet) for _ in range(rng.choice([1, 5, 20, 40])))


def scr(rng):
    top, left = rng.randrange(0, 25), rng.randrange(0, 80)
    bottom = min(24, top + rng.randrange(0, 25))
    right = min(79, left + rng.randrange(0, 80))
    fields = [str(top), str(left), str(bottom), str(right)]
    if rng.random() < 0.3:
        fields = [_coordinate(rng, 25), _coordinate(rng, 80), _coordinate(rng, 25),
                  _coordinate(rng, 80)]
    cells = max(1, (bottom - top + 1) * (right - left + 1))
    count = rng.choice([0, 1, cells - 1, cells + 1, cells * 3]) if rng.random() < 0.1 else cells
    chars = bytes(rng.randrange(256) for _ in range(min(count, 4000)))
    attrs = bytes(rng.randrange(256) for _ in range(min(count, 4000)))
    try:
        char_stream = wire._compress_safely(chars, wire._SCR_FORBIDDEN)
        attr_stream = wire._compress_safely(attrs, wire._SCR_FORBIDDEN)
    except wire.WireError:
        char_stream, attr_stream = b"x", b"y"
    plane = rng.random()
    if plane < 0.1:
        char_stream = bytes(rng.randrange(256) for _ in range(rng.randrange(0, 60)))
    elif plane < 0.2:
        char_stream = char_stream[:rng.randrange(0, len(char_stream) + 1)]
    elif plane < 0.3:
        attr_stream = attr_stream[:rng.randrange(0, len(attr_stream) + 1)]
    elif plane < 0.35:
        attr_stream = b""
    length = len(char_stream)
    if rng.random() < 0.1:
        length = rng.choice([0, -1, length + 5, length * 2, 10**9])
    header = ";".join(fields + [str(length)])
    if rng.random() < MISSING_FIELDS:
        header = ";".join(fields[:rng.randrange(0, 4)])
    payload = header.encode("latin-1") + wire.SEPARATOR + char_stream + attr_stream
    if rng.random() >= MISSING_FIELDS:  # a plane piece not ended is a missing field
        payload += wire.SEPARATOR
    return wire.command("SCR", _framed(payload))


def crs(rng):
    fields = [_coordinate(rng, 25), _coordinate(rng, 80),
              rng.choice(["0", "1", "2", "3", "4", "5", "-1", "99", "x"])]
    if rng.random() < MISSING_FIELDS:
        fields = fields[:rng.randrange(0, 3)]
    return wire.command("CRS", ";".join(fields))


def music(rng):
    word = rng.choice(["THUD", "CHARGE", "BEEP", "", "X", "1;2;3", "440;1", "THUD THUD",
                       _short_text(rng)])
    return wire.command("MUSIC", _framed(word.encode("latin-1")))


def clock(rng):
    if rng.random() < 0.5:
        return wire.command("CLK_ONOFF", rng.choice(["TRUE", "FALSE", "true", "TRUE ", ""]))
    info = ";".join([_coordinate(rng, 25), _coordinate(rng, 80),
                     rng.choice(["W+/B", "N/W", "x", "", "R*/G+", "W+/B,N/W"])])
    if rng.random() < MISSING_FIELDS:
        info = info.split(";")[0]
    return wire.command("CLK_INFO", info)


def other_command(rng):
    pick = rng.random()
    if pick < 0.5:
        return scr(rng)
    if pick < 0.7:
        return crs(rng)
    if pick < 0.8:
        return music(rng)
    if pick < 0.94:
        return clock(rng)
    if pick < 0.97:
        return wire.command("ID", "x")
    return wire.command(rng.choice(["ZZ", "scr", "B", " "]), "junk")
