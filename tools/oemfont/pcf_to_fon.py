#!/usr/bin/env python3
"""Converts a fixed-pitch X11 PCF bitmap font into a Windows bitmap font file (.fon).

The output is a 16-bit New Executable holding FNT 2.00 raster font resources and
their font directory, the same kind of file as the OEM fonts that ship with Windows.
It is used to give a Wine prefix a real OEM (character set 255) font: from an IBM437
PCF such as Terminus' ter-u16n_ibm437.pcf.gz, bytes 0xB3, 0xC4, 0xDA... then draw the
box-drawing shapes of code page 437.

Usage:
  pcf_to_fon.py -o OUTPUT.fon INPUT.pcf[.gz]... [--face Terminal] [--charset 255]
                [--module VGAOEM]

Each input becomes one size of the font (one FNT resource), as in Windows' own
multi-size bitmap fonts.

Only the standard library is used.
"""

import argparse
import gzip
import struct
import sys

# PCF table types.
PCF_PROPERTIES = 1 << 0
PCF_ACCELERATORS = 1 << 1
PCF_METRICS = 1 << 2
PCF_BITMAPS = 1 << 3
PCF_BDF_ENCODINGS = 1 << 5
PCF_BDF_ACCELERATORS = 1 << 8

# PCF format bits.
PCF_COMPRESSED_METRICS = 0x100
PCF_BYTE_MSB = 1 << 2
PCF_BIT_MSB = 1 << 3


class FontError(Exception):
    pass


class Glyph:
    """One glyph: advance width and a cell-sized bitmap (rows of 0/1 lists)."""

    def __init__(self, width, rows):
        self.width = width
        self.rows = rows


class PcfFont:
    """The parts of a PCF font that a raster FNT needs."""

    def __init__(self, data):
        if data[:4] != b"\x01fcp":
            raise FontError("not a PCF font")
        count = struct.unpack_from("<I", data, 4)[0]
        self.tables = {}
        for i in range(count):
            ttype, fmt, size, offset = struct.unpack_from("<IIII", data, 8 + 16 * i)
            self.tables[ttype] = (fmt, offset, size)
        self.data = data
        self.properties = self._read_properties()
        self.ascent, self.descent = self._read_accelerators()
        self.metrics = self._read_metrics()
        self.bitmaps = self._read_bitmaps()
        self.encoding, self.default_char = self._read_encodings()

    def _table(self, ttype):
        if ttype not in self.tables:
            raise FontError("PCF table 0x%x missing" % ttype)
        _, offset, _ = self.tables[ttype]
        fmt = struct.unpack_from("<I", self.data, offset)[0]
        order = ">" if fmt & PCF_BYTE_MSB else "<"
        return fmt, offset + 4, order

    def _read_properties(self):
        fmt, pos, o = self._table(PCF_PROPERTIES)
        nprops = struct.unpack_from(o + "i", self.data, pos)[0]
        pos += 4
        raw = []
        for _ in range(nprops):
            name, is_string, value = struct.unpack_from(o + "iBi", self.data, pos)
            raw.append((name, is_string, value))
            pos += 9
        pos += (4 - (nprops & 3)) & 3
        string_size = struct.unpack_from(o + "i", self.data, pos)[0]
        strings = self.data[pos + 4 : pos + 4 + string_size]

        def text(offset):
            end = strings.index(b"\0", offset)
            return strings[offset:end].decode("latin-1")

        props = {}
        for name, is_string, value in raw:
            props[text(name)] = text(value) if is_string else value
        return props

    def _read_accelerators(self):
        ttype = PCF_BDF_ACCELERATORS if PCF_BDF_ACCELERATORS in self.tables else PCF_ACCELERATORS
        fmt, pos, o = self._table(ttype)
        ascent, descent = struct.unpack_from(o + "ii", self.data, pos + 8)
        return ascent, descent

    def _read_metrics(self):
        fmt, pos, o = self._table(PCF_METRICS)
        metrics = []
        if fmt & PCF_COMPRESSED_METRICS:
            count = struct.unpack_from(o + "h", self.data, pos)[0]
            pos += 2
            for _ in range(count):
                lsb, rsb, width, asc, desc = (b - 0x80 for b in self.data[pos : pos + 5])
                metrics.append((lsb, rsb, width, asc, desc))
                pos += 5
        else:
            count = struct.unpack_from(o + "i", self.data, pos)[0]
            pos += 4
            for _ in range(count):
                lsb, rsb, width, asc, desc, _attr = struct.unpack_from(o + "hhhhhH", self.data, pos)
                metrics.append((lsb, rsb, width, asc, desc))
                pos += 12
        return metrics

    def _read_bitmaps(self):
        fmt, pos, o = self._table(PCF_BITMAPS)
        count = struct.unpack_from(o + "i", self.data, pos)[0]
        pos += 4
        offsets = struct.unpack_from(o + "%di" % count, self.data, pos)
        pos += 4 * count
        sizes = struct.unpack_from(o + "4i", self.data, pos)
        pos += 16
        pad = 1 << (fmt & 3)
        unit = 1 << ((fmt >> 4) & 3)
        msb_bits = bool(fmt & PCF_BIT_MSB)
        msb_bytes = bool(fmt & PCF_BYTE_MSB)
        blob = self.data[pos : pos + sizes[fmt & 3]]
        glyphs = []
        for index, (lsb, rsb, _width, asc, desc) in enumerate(self.metrics):
            ink_w, ink_h = rsb - lsb, asc + desc
            stride = ((ink_w + pad * 8 - 1) // (pad * 8)) * pad
            rows = []
            for y in range(ink_h):
                row_bytes = bytearray(blob[offsets[index] + y * stride : offsets[index] + (y + 1) * stride])
                if msb_bytes != msb_bits and unit > 1:
                    # Swap bytes within each scan unit so bit order and byte order agree.
                    for u in range(0, len(row_bytes), unit):
                        row_bytes[u : u + unit] = row_bytes[u : u + unit][::-1]
                bits = []
                for x in range(ink_w):
                    byte = row_bytes[x // 8]
                    shift = 7 - (x % 8) if msb_bits else x % 8
                    bits.append((byte >> shift) & 1)
                rows.append(bits)
            glyphs.append(rows)
        return glyphs

    def _read_encodings(self):
        fmt, pos, o = self._table(PCF_BDF_ENCODINGS)
        min2, max2, min1, max1, default = struct.unpack_from(o + "5h", self.data, pos)
        pos += 10
        encoding = {}
        cols = max2 - min2 + 1
        for b1 in range(min1, max1 + 1):
            for b2 in range(min2, max2 + 1):
                index = struct.unpack_from(o + "H", self.data, pos + 2 * ((b1 - min1) * cols + (b2 - min2)))[0]
                if index != 0xFFFF:
                    encoding[(b1 << 8) | b2] = index
        return encoding, default

    def cell_glyph(self, code):
        """The glyph for a character code placed in a full cell (ascent + descent rows)."""
        index = self.encoding.get(code)
        if index is None:
            return None
        lsb, rsb, width, asc, desc = self.metrics[index]
        height = self.ascent + self.descent
        rows = [[0] * width for _ in range(height)]
        for y, bits in enumerate(self.bitmaps[index]):
            cy = self.ascent - asc + y
            if not 0 <= cy < height:
                continue
            for x, bit in enumerate(bits):
                cx = lsb + x
                if bit and 0 <= cx < width:
                    rows[cy][cx] = 1
        return Glyph(width, rows)


def fnt_resource(font, face, charset, points, copyright_text):
    """Builds an FNT 2.00 raster font resource for codes 0-255 of a fixed-pitch font."""
    first, last = 0, 255
    height = font.ascent + font.descent
    glyphs = {}
    for code in range(first, last + 1):
        glyph = font.cell_glyph(code)
        if glyph is not None:
            glyphs[code] = glyph
    if not glyphs:
        raise FontError("font has no glyphs in 0-255")
    widths = {g.width for g in glyphs.values()}
    if len(widths) != 1:
        raise FontError("only fixed-pitch fonts are supported (widths %s)" % sorted(widths))
    width = widths.pop()
    default = font.default_char if font.default_char in glyphs else min(glyphs)
    blank = Glyph(width, glyphs[default].rows)
    column_bytes = (width + 7) // 8

    header_size = 118
    table_size = (last - first + 2) * 4
    bits_offset = header_size + table_size
    glyph_size = column_bytes * height
    count = last - first + 1
    bitmap = bytearray()
    table = bytearray()
    for code in range(first, last + 1):
        glyph = glyphs.get(code, blank)
        table += struct.pack("<HH", width, bits_offset + len(bitmap))
        # FNT bitmaps are stored column by column: all rows of the first byte column,
        # then all rows of the next; the leftmost pixel is the most significant bit.
        for col in range(column_bytes):
            for row in glyph.rows:
                byte = 0
                for bit in range(8):
                    x = col * 8 + bit
                    if x < width and row[x]:
                        byte |= 0x80 >> bit
                bitmap.append(byte)
    # A sentinel entry follows the last character.
    table += struct.pack("<HH", width, bits_offset + len(bitmap))
    assert len(bitmap) == glyph_size * count
    if bits_offset + len(bitmap) > 0xFFFF:
        raise FontError("font too large for FNT 2.00")

    face_offset = bits_offset + len(bitmap)
    total = face_offset + len(face) + 1
    width_bytes = column_bytes * count
    width_bytes += width_bytes & 1
    copyright_field = copyright_text.encode("latin-1")[:60].ljust(60, b"\0")
    break_char = 0x20 if 0x20 in glyphs else default
    header = struct.pack(
        "<HI60sHHHHHHHBBBHBHHBHHBBBBHIIIIB",
        0x0200,  # dfVersion
        total,  # dfSize
        copyright_field,
        0,  # dfType: raster
        points,  # dfPoints
        96,  # dfVertRes
        96,  # dfHorizRes
        font.ascent,  # dfAscent
        0,  # dfInternalLeading
        0,  # dfExternalLeading
        0,  # dfItalic
        0,  # dfUnderline
        0,  # dfStrikeOut
        400,  # dfWeight
        charset,  # dfCharSet
        width,  # dfPixWidth: fixed pitch
        height,  # dfPixHeight
        0x30,  # dfPitchAndFamily: FF_MODERN, fixed pitch (low bit clear)
        width,  # dfAvgWidth
        width,  # dfMaxWidth
        first,  # dfFirstChar
        last,  # dfLastChar
        default - first,  # dfDefaultChar
        break_char - first,  # dfBreakChar
        width_bytes,  # dfWidthBytes
        0,  # dfDevice
        face_offset,  # dfFace
        0,  # dfBitsPointer
        bits_offset,  # dfBitsOffset
        0,  # dfReserved
    )
    assert len(header) == header_size
    return header + table + bitmap + face.encode("latin-1") + b"\0"


def pascal(text):
    raw = text.encode("latin-1")
    return bytes([len(raw)]) + raw


def ne_font_file(fnts, face, module, description):
    """Wraps FNT resources (one per size) and their font directory into a New Executable."""
    align_shift = 4
    align = 1 << align_shift

    # Font directory: the count, then per font its ordinal, the first 113 bytes of its
    # FNT header, the device name and the face name.
    fontdir = struct.pack("<H", len(fnts))
    for ordinal, fnt in enumerate(fnts, 1):
        fontdir += struct.pack("<H", ordinal) + fnt[:113] + b"\0" + face.encode("latin-1") + b"\0"

    ne_offset = 0x80
    ne_header_size = 0x40
    # Resource types in table order, each with its resources (id, bytes).
    types = [(0x8007, [(0x8000 | 1, fontdir)]),
             (0x8008, [(0x8000 | i, fnt) for i, fnt in enumerate(fnts, 1)])]
    count = sum(len(items) for _, items in types)

    resource_table_size = 2 + len(types) * 8 + count * 12 + 2 + 1
    resident_names = pascal(module) + struct.pack("<H", 0) + b"\0"
    imported_names = b"\0"
    entry_table = b"\0\0"
    rel_resource = ne_header_size
    rel_resident = rel_resource + resource_table_size
    rel_modref = rel_resident + len(resident_names)
    rel_imported = rel_modref
    rel_entry = rel_imported + len(imported_names)
    nonresident_names = pascal(description) + struct.pack("<H", 0) + b"\0"
    abs_nonresident = ne_offset + rel_entry + len(entry_table)
    data_start = abs_nonresident + len(nonresident_names)
    data_start = (data_start + align - 1) // align * align

    placed = []
    table = struct.pack("<H", align_shift)
    pos = data_start
    for rtype, items in types:
        table += struct.pack("<HHI", rtype, len(items), 0)
        for rid, blob in items:
            length = (len(blob) + align - 1) // align
            table += struct.pack("<HHHHI", pos >> align_shift, length, 0x1C30, rid, 0)
            placed.append((pos, blob))
            pos += length * align
    table += struct.pack("<H", 0) + b"\0"  # end of types, empty resource name strings
    assert len(table) == resource_table_size

    ne = struct.pack(
        "<2sBBHHIHHHHIIHHHHHHHHIHHHBBHHHH",
        b"NE",
        5,  # linker version
        10,  # linker revision
        rel_entry,  # entry table offset
        len(entry_table),  # entry table length
        0,  # file CRC
        0x8300,  # flags: library module, Windows application
        0,  # automatic data segment
        0,  # heap size
        0,  # stack size
        0,  # CS:IP
        0,  # SS:SP
        0,  # segment count
        0,  # module reference count
        len(nonresident_names),  # non-resident names table size
        rel_resource,  # segment table offset (empty)
        rel_resource,  # resource table offset
        rel_resident,  # resident names table offset
        rel_modref,  # module reference table offset
        rel_imported,  # imported names table offset
        abs_nonresident,  # non-resident names table, from the start of the file
        0,  # movable entry points
        align_shift,  # segment alignment shift
        count,  # resource segments
        2,  # target operating system: Windows
        0,  # other flags
        0,  # gangload area offset
        0,  # gangload area size
        0,  # minimum code swap area
        0x0300,  # expected Windows version
    )
    assert len(ne) == ne_header_size

    stub_message = b"This is a Windows font file.\r\n$"
    stub_code = bytes([0x0E, 0x1F, 0xBA, 0x0E, 0x00, 0xB4, 0x09, 0xCD, 0x21, 0xB8, 0x01, 0x4C, 0xCD, 0x21])
    mz = bytearray(0x40)
    struct.pack_into("<2sHHHHHHHHHHHHH", mz, 0, b"MZ", 0x80, 1, 0, 4, 0, 0xFFFF, 0, 0xB8, 0, 0, 0, 0x40, 0)
    struct.pack_into("<I", mz, 0x3C, ne_offset)
    stub = bytes(mz) + stub_code + stub_message
    out = bytearray(stub.ljust(ne_offset, b"\0"))
    out += ne + table + resident_names + imported_names + entry_table + nonresident_names
    for start, blob in placed:
        out += b"\0" * (start - len(out))
        out += blob
    out += b"\0" * ((align - len(out) % align) % align)
    return bytes(out)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("inputs", nargs="+", metavar="INPUT",
                        help="PCF fonts (optionally gzip-compressed), one per size")
    parser.add_argument("-o", "--output", required=True, help=".fon file to write")
    parser.add_argument("--face", default="Terminal", help="face name (default Terminal)")
    parser.add_argument("--charset", type=int, default=255, help="dfCharSet (default 255, OEM)")
    parser.add_argument("--module", default="VGAOEM", help="module name (default VGAOEM)")
    args = parser.parse_args(argv)

    fnts = []
    sizes = []
    for path in args.inputs:
        with open(path, "rb") as f:
            data = f.read()
        if data[:2] == b"\x1f\x8b":
            data = gzip.decompress(data)
        try:
            font = PcfFont(data)
            height = font.ascent + font.descent
            points = max(1, round(height * 72 / 96))
            notice = str(font.properties.get("COPYRIGHT", ""))
            fnts.append(fnt_resource(font, args.face, args.charset, points, notice))
            sizes.append(points)
        except (FontError, struct.error, ValueError) as e:
            print("pcf_to_fon: %s: %s" % (path, e), file=sys.stderr)
            return 1
    description = "FONTRES 100,96,96 : %s %s" % (args.face, ",".join(map(str, sizes)))
    fon = ne_font_file(fnts, args.face, args.module, description)
    with open(args.output, "wb") as f:
        f.write(fon)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
