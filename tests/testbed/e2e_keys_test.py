"""Real X key presses (xdotool on the test display) reach a Wine window's procedure as
WM_KEYDOWN and WM_CHAR."""

import unittest

import zemra_e2e


class XKeysReachTheWindowProcedure(unittest.TestCase):
    TITLE = "Zemra testbed key logger"

    def test_key_presses_arrive_as_key_and_character_messages(self):
        with zemra_e2e.WineApp(zemra_e2e.program("testbed_key_logger"), [self.TITLE]) as app:
            app.wait_debug(r"^ready$")
            window = app.window(self.TITLE)
            window.focus()
            start = len(app.debug_lines())
            window.key("a", "shift+b", "Return")
            app.wait_debug(r"^WM_CHAR ch=0x0d$", start=start)
            seen = [line.strip() for line in app.debug_lines()[start:]
                    if line.startswith(("WM_KEYDOWN", "WM_CHAR"))]
            expected = [
                "WM_KEYDOWN vk=0x41 scan=0x1e", "WM_CHAR ch=0x61",
                "WM_KEYDOWN vk=0x10 scan=0x2a", "WM_KEYDOWN vk=0x42 scan=0x30",
                "WM_CHAR ch=0x42",
                "WM_KEYDOWN vk=0x0d scan=0x1c", "WM_CHAR ch=0x0d",
            ]
            self.assertEqual(seen, expected)

            window.key("Escape")
            self.assertEqual(app.wait(timeout=20), 0)
            self.assertEqual(app.stdout(), "")


class DebugLineDecoding(unittest.TestCase):
    def test_wine_escapes_are_decoded_to_bytes(self):
        cases = [
            ('0024:warn:debugstr:OutputDebugStringA "ready\\n"\n', "ready\n"),
            ('0024:warn:debugstr:OutputDebugStringA "\\xb3\\xc4 \\"q\\" \\\\"\n',
             "\xb3\xc4 \"q\" \\"),
            ('0024:warn:debugstr:OutputDebugStringA "abc"...\n', "abc..."),
            ("0024:err:module:something else\n", None),
        ]
        for line, text in cases:
            with self.subTest(line=line):
                self.assertEqual(zemra_e2e.parse_debug_line(line), text)


if __name__ == "__main__":
    zemra_e2e.main()
