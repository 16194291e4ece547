"""Server side of the terminal wire format: login texts, command blocks, screen regions.

Everything here builds or parses bytes; nothing touches a socket. The encoder never
produces a payload that would be cut short on the client, because the client finds the
block end marker, the closing tag and the region separator by a plain byte search.
"""

import re
import zlib

MARKER = b"|/END\\|"
SEPARATOR = b"</E?>"
CRLF = b"\r\n"
ACK = b"ARCONNECTED"
ROWS = 25
COLS = 80

# Code page of the character plane: the console shows the OEM set.
CODEPAGE = "cp437"

_COLOUR_BITS = {"N": 0, "B": 1, "G": 2, "R": 4, "W": 7}


class WireError(ValueError):
    """A value that cannot be put on the wire as asked."""


def colour_attr(text):
    """Colour attribute byte of the first pair of a colour string such as "W+/B".

    "+" anywhere in the pair brightens the foreground, "*" anywhere sets the blink bit.
    """
    pair = text.split(",")[0].upper()
    fore_text, _, back_text = pair.partition("/")
    value = _colour_letters(fore_text) | (_colour_letters(back_text) << 4)
    if "+" in pair:
        value |= 0x08
    if "*" in pair:
        value |= 0x80
    return value


def _colour_letters(text):
    value = 0
    for char in text.strip():
        if char in _COLOUR_BITS:
            value |= _COLOUR_BITS[char]
        elif char not in "+*":
            raise WireError(f"bad colour letter {char!r} in {text!r}")
    return value


def attr_value(given):
    """An attribute given as a number, or as a colour string."""
    if isinstance(given, int):
        if not 0 <= given <= 255:
            raise WireError(f"attribute {given} out of range")
        return given
    if isinstance(given, str):
        return colour_attr(given)
    raise WireError(f"attribute must be a number or a colour string, not {given!r}")


def encode_text(text):
    """Character bytes of a text: code page 437, bytes passed through as they are."""
    if isinstance(text, (bytes, bytearray)):
        return bytes(text)
    try:
        return text.encode(CODEPAGE)
    except UnicodeEncodeError as error:
        raise WireError(f"text not in code page 437: {text!r}") from error


def command(tag, payload):
    """One command: "<TAG>payload</TAG>"."""
    tag_bytes = tag.encode("ascii") if isinstance(tag, str) else bytes(tag)
    payload_bytes = payload.encode("latin-1") if isinstance(payload, str) else bytes(payload)
    return b"<" + tag_bytes + b">" + payload_bytes + b"</" + tag_bytes + b">"


def block(commands):
    """A command block: the commands back to back, then the block end marker."""
    body = b"".join(commands)
    if MARKER in body:
        raise WireError("block body holds the block end marker")
    return body + MARKER


def _safe(data, forbidden):
    return not any(word in data for word in forbidden)


# Byte strings that must not occur inside an SCR payload before its intended end.
_SCR_FORBIDDEN = (SEPARATOR, b"</SCR>", MARKER)


def _compress_safely(data, forbidden):
    """zlib stream of data that holds none of the forbidden byte strings."""
    for level in (6, 9, 1, 2, 3, 4, 5, 7, 8, 0):
        for strategy in (zlib.Z_DEFAULT_STRATEGY, zlib.Z_FILTERED, zlib.Z_HUFFMAN_ONLY):
            packer = zlib.compressobj(level, zlib.DEFLATED, 15, 9, strategy)
            stream = packer.compress(data) + packer.flush()
            if _safe(stream, forbidden):
                return stream
    raise WireError("no zlib stream of this plane avoids the protocol markers")


def damage_stream(stream, forbidden=_SCR_FORBIDDEN):
    """A zlib stream that fails to inflate: its checksum is wrong."""
    for delta in range(1, 256):
        damaged = bytearray(stream)
        damaged[-1] = (damaged[-1] + delta) % 256
        damaged = bytes(damaged)
        if _safe(damaged, forbidden):
            return damaged
    raise WireError("cannot damage this stream safely")


def scr_payload(top, left, bottom, right, chars, attrs, damage_chars=False, damage_attrs=False,
                header_length=None):
    """Payload of an SCR command: header, separator, both zlib planes, separator.

    chars and attrs are the planes as bytes, one byte per cell. header_length overrides the
    character plane length written in the header (for malformed regions).
    """
    char_stream = _compress_safely(bytes(chars), _SCR_FORBIDDEN)
    attr_stream = _compress_safely(bytes(attrs), _SCR_FORBIDDEN)
    if damage_chars:
        char_stream = damage_stream(char_stream)
    if damage_attrs:
        attr_stream = damage_stream(attr_stream)
    length = len(char_stream) if header_length is None else header_length
    header = f"{top};{left};{bottom};{right};{length}".encode("ascii")
    return header + SEPARATOR + char_stream + attr_stream + SEPARATOR


def decode_scr_payload(payload):
    """Inverse of scr_payload for well-formed regions: (top, left, bottom, right, chars, attrs).

    A plane that does not inflate comes back as None. Used by tests and tools only.
    """
    header, rest = payload.split(SEPARATOR, 1)
    data = rest.rsplit(SEPARATOR, 1)[0]
    top, left, bottom, right, length = (int(field) for field in header.split(b";"))
    planes = []
    for stream in (data[:length], data[length:]):
        try:
            planes.append(zlib.decompress(stream))
        except zlib.error:
            planes.append(None)
    return top, left, bottom, right, planes[0], planes[1]


class Region:
    """A cell rectangle being filled with text and attributes before it is sent."""

    def __init__(self, top, left, bottom, right, fill=" ", attr=0x07):
        if bottom < top or right < left:
            raise WireError("region has no cells")
        self.top, self.left, self.bottom, self.right = top, left, bottom, right
        self.height = bottom - top + 1
        self.width = right - left + 1
        fill_byte = encode_text(fill)[:1] or b" "
        self.chars = bytearray(fill_byte * (self.width * self.height))
        self.attrs = bytearray([attr_value(attr)] * (self.width * self.height))

    def put(self, row, col, text, attr=None):
        """Writes text at a position relative to the region; cut at the region's edge."""
        if not 0 <= row < self.height:
            return self
        data = encode_text(text)
        for offset, byte in enumerate(data):
            column = col + offset
            if 0 <= column < self.width:
                cell = row * self.width + column
                self.chars[cell] = byte
                if attr is not None:
                    self.attrs[cell] = attr_value(attr)
        return self

    def paint(self, row, col, count, attr):
        """Sets the attribute of count cells from a position, leaving the characters."""
        value = attr_value(attr)
        for column in range(col, min(col + count, self.width)):
            if 0 <= row < self.height and column >= 0:
                self.attrs[row * self.width + column] = value
        return self

    def box(self, row, col, height, width, style="single", attr=None):
        """Draws a frame with code page 437 box-drawing characters."""
        corners = {"single": "┌┐└┘─│", "double": "╔╗╚╝═║"}[style]
        top_left, top_right, bottom_left, bottom_right, horizontal, vertical = corners
        self.put(row, col, top_left + horizontal * (width - 2) + top_right, attr)
        for line in range(row + 1, row + height - 1):
            self.put(line, col, vertical, attr)
            self.put(line, col + width - 1, vertical, attr)
        self.put(row + height - 1, col, bottom_left + horizontal * (width - 2) + bottom_right, attr)
        return self

    def payload(self, **options):
        return scr_payload(self.top, self.left, self.bottom, self.right, self.chars, self.attrs,
                           **options)

    def command(self, **options):
        return command("SCR", self.payload(**options))


def login_fields(line):
    """Application, parameters and directory of a login line, or None when malformed.

    The line is given without its CR LF. The client does not escape a bar inside a value,
    so a line with more than three values is reported as malformed.
    """
    match = re.fullmatch(rb"ZEMRA\|([^|]*)\|([^|]*)\|([^|]*)\|", line)
    if not match:
        return None
    return tuple(part.decode("latin-1") for part in match.groups())


def key_code(line):
    """Key code of a key line (without CR LF), or None when it is not a decimal integer."""
    if re.fullmatch(rb"-?(0|[1-9][0-9]*)", line):
        return int(line)
    return None
