"""The OEM font converter: the .fon it writes holds, per input size, an FNT resource
with the OEM character set, the face name and the PCF font's glyphs."""

import gzip
import os
import struct
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                "tools", "oemfont"))
import pcf_to_fon  # noqa: E402

FONTS = "/usr/share/fonts/X11/misc"
SIZES = (12, 16, 28)


def pcf_path(size):
    return os.path.join(FONTS, "ter-u%dn_ibm437.pcf.gz" % size)


def resources(fon):
    """{type id: [bytes, ...]} of a New Executable, read the way Windows reads it."""
    ne = struct.unpack_from("<I", fon, 0x3C)[0]
    assert fon[ne:ne + 2] == b"NE"
    table = ne + struct.unpack_from("<H", fon, ne + 0x24)[0]
    shift = struct.unpack_from("<H", fon, table)[0]
    pos = table + 2
    found = {}
    while True:
        rtype = struct.unpack_from("<H", fon, pos)[0]
        if rtype == 0:
            return found
        count = struct.unpack_from("<H", fon, pos + 2)[0]
        pos += 8
        for _ in range(count):
            offset, length = struct.unpack_from("<HH", fon, pos)
            found.setdefault(rtype, []).append(fon[offset << shift:(offset + length) << shift])
            pos += 12


class ConverterTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        out = tempfile.NamedTemporaryFile(suffix=".fon", delete=False)
        out.close()
        cls.path = out.name
        code = pcf_to_fon.main(["-o", cls.path] + [pcf_path(s) for s in SIZES])
        assert code == 0
        with open(cls.path, "rb") as f:
            cls.fon = f.read()
        cls.res = resources(cls.fon)

    @classmethod
    def tearDownClass(cls):
        os.unlink(cls.path)

    def test_one_font_resource_per_size_and_a_directory_of_them(self):
        self.assertEqual(len(self.res[0x8008]), len(SIZES))
        self.assertEqual(struct.unpack_from("<H", self.res[0x8007][0])[0], len(SIZES))

    def test_headers_name_the_oem_terminal_font_in_its_sizes(self):
        for size, fnt in zip(SIZES, self.res[0x8008]):
            with self.subTest(size=size):
                version, total = struct.unpack_from("<HI", fnt, 0)
                self.assertEqual(version, 0x200)
                self.assertLessEqual(total, len(fnt))
                self.assertEqual(fnt[85], 255)  # dfCharSet
                width, height = struct.unpack_from("<HH", fnt, 86)
                self.assertEqual(height, size)
                self.assertEqual(fnt[90] & 1, 0)  # fixed pitch
                self.assertEqual((fnt[95], fnt[96]), (0, 255))
                face = struct.unpack_from("<I", fnt, 105)[0]
                self.assertEqual(fnt[face:fnt.index(b"\0", face)], b"Terminal")

    def test_glyph_bitmaps_are_the_pcf_glyphs(self):
        for size, fnt in zip(SIZES, self.res[0x8008]):
            pcf = pcf_to_fon.PcfFont(gzip.open(pcf_path(size)).read())
            width, height = struct.unpack_from("<HH", fnt, 86)
            columns = (width + 7) // 8
            for code in (0x41, 0xB3, 0xC4, 0xDB):
                with self.subTest(size=size, code=hex(code)):
                    w, offset = struct.unpack_from("<HH", fnt, 118 + 4 * code)
                    self.assertEqual(w, width)
                    rows = pcf.cell_glyph(code).rows
                    for y in range(height):
                        bits = []
                        for col in range(columns):
                            byte = fnt[offset + col * height + y]
                            bits += [(byte >> (7 - b)) & 1 for b in range(8)]
                        self.assertEqual(bits[:width], rows[y], "row %d" % y)
            # 0xC4 is a horizontal line across the whole cell, 0xDB a full block.
            self.assertIn([1] * width, pcf.cell_glyph(0xC4).rows)
            self.assertTrue(all(all(r) for r in pcf.cell_glyph(0xDB).rows))


if __name__ == "__main__":
    unittest.main()
