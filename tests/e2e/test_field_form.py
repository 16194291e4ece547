"""End to end: a BLK command opens the field-entry form, typed keys fill it, and the
result reaches a trace line."""

import time

from zclient_session import PALETTE, E2ETestCase, full_screen, main, wait_until

DONE = -9  # F10 ends the scenario
GREEN = PALETTE[2]  # the server's screen
CYAN = PALETTE[3]  # background of a field that is not being edited (W+/BG)
BLUE = PALETTE[1]  # background of the labels and of the field being edited (W+/B)

FORM = "Name,C,8,0,,5,30,,ab^Age,N,3,0,,7,30,,0"
# The session's timers run as they always do: the key drain (5002) and the type-ahead
# clear (5010) tick inside the form's own key reads.
BLOCK = 'OUTPUTDEBUGSTRING("form " + GETFORM("%s"))' % FORM

# Forms in a row, each with the keys a person types into it and the result it gives.
FORMS = [
    ("Name,C,8,0,,5,30,,ab^Age,N,3,0,,7,30,,0",
     ["shift+z", "e", "d", "Tab", "4", "2", "Return"], "Zed     ^42^"),
    ("Code,C,4,0,,5,30,,abcd", ["x", "y", "Return"], "xycd^"),
    ("Ok,L,1,0,,5,30,,F", ["shift+t"], "T^"),  # typed out of its one cell: the end
    ("Qty,N,5,0,,5,30,,7", ["1", "9", "Return"], "19^"),
    ("A,C,5,0,,5,30,,hello^B,C,3,0,,7,30,,xyz", ["Tab", "q", "Return"], "hello^qyz^"),
    ("When,D,8,0,,5,30,,01/02/24", ["1", "2", "Return"], "12/02/24^"),
    ("City,C,6,0,,5,30,,paris^Zip,N,5,0,,7,30,,0",
     ["l", "y", "o", "n", "Tab", "7", "5", "Return"], "lyons ^75^"),
    ("A,C,3,0,,5,30,,aaa^B,C,3,0,,7,30,,bbb", ["x", "Tab", "y", "Escape"], "xaa^bbb^"),
    ("A,C,2,0,,5,30,,aa^B,C,2,0,,7,30,,bb^C,C,2,0,,9,30,,cc",
     ["Tab", "Tab", "Up", "k", "ctrl+w"], "aa^kb^cc^"),
    ("A,C,2,0,,5,30,,aa^B,C,2,0,,7,30,,bb", ["1", "2", "3", "4"], "12^34^"),
    ("Note,N,3,0,,5,30,,5^Tag,C,3,0,,7,30,,abc", ["8", "Tab", "Page_Down"], "8^abc^"),
]
# The key line of each key name above.
KEY_LINES = {"shift+z": "90", "shift+t": "84", "Tab": "9", "Return": "13", "Escape": "27",
             "Up": "5", "ctrl+w": "23", "Page_Down": "3"}


def key_line(name):
    return KEY_LINES.get(name) or str(ord(name))


def type_like_a_person(client, names):
    """Real X key events at a person's pace: each key held for 60 ms, a quarter of a
    second between keys; a combination with its modifiers pressed around the key."""
    window = client.focus()
    for name in names:
        *modifiers, key = name.split("+")
        if modifiers:
            window.key_down(*modifiers)
        window.key_down(key)
        time.sleep(0.06)
        window.key_up(key)
        if modifiers:
            window.key_up(*reversed(modifiers))
        time.sleep(0.25)


class FieldFormTest(E2ETestCase):
    def test_typed_keys_fill_the_form_and_the_screen_comes_back(self):
        scenario = {"steps": [{"commands": [full_screen(0x2F, [[0, 0, "Server screen"]])]},
                              {"commands": [{"blk": BLOCK}, {"crs": [1, 1, 1]}]},
                              {"op": "wait_key", "code": DONE, "timeout": 60}],
                    "max_time": 90}
        server, client = self.session(scenario)
        self.assertIsNotNone(client.wait_trace(r"^Client:\s+1\s+SCR\s+1$"), "no screen")

        def form_shown():
            image = client.screenshot()
            return image if image.count(CYAN) and not image.count(GREEN) else None

        self.assertIsNotNone(wait_until(form_shown, 20, 0.2), "the form did not show")
        client.type_text("Zed")
        client.keys("Tab")
        client.type_text("42")
        client.keys("Return")

        line = client.wait_trace(r"^form ")
        self.assertEqual(line, "form Zed     ^42^")
        self.assertIsNotNone(client.wait_trace(r"^Client:\s+3\s+CRS$"),
                             "the command after the form was not applied")

        def screen_back():
            image = client.screenshot()
            return image if image.count(GREEN) and not image.count(CYAN) else None

        self.assertIsNotNone(wait_until(screen_back, 10, 0.2), "the screen did not come back")
        # Every key typed into the form also went to the server as a key line.
        expected = ["90", "101", "100", "9", "52", "50", "13"]
        wait_until(lambda: len(server.keys()) >= len(expected), 10)
        self.assertEqual(server.keys(), expected)
        client.keys("F10")
        self.assertEqual(self.wait_exit(client), 0)

    def test_forms_in_a_row_typed_at_a_persons_pace_get_every_key(self):
        steps = [{"commands": [full_screen(0x2F, [[0, 0, "Server screen"]])]}]
        for number, (spec, names, _) in enumerate(FORMS, 1):
            block = 'OUTPUTDEBUGSTRING("form %d " + GETFORM("%s"))' % (number, spec)
            # The next form comes once the server has every key of this one, after a
            # pause in which its own screen shows again.
            steps += [{"commands": [{"blk": block}]},
                      {"op": "wait_keys", "count": len(names), "timeout": 60},
                      {"op": "pause", "ms": 1500}]
        steps.append({"op": "wait_key", "code": DONE, "timeout": 60})
        server, client = self.session({"steps": steps}, max_time=200)
        self.assertIsNotNone(client.wait_trace(r"^Client:\s+1\s+SCR\s+1$"), "no screen")

        # A form clears the server's screen and shows its labels and the field being
        # edited on blue.
        def form_shown():
            image = client.screenshot()
            return image if image.count(BLUE) and not image.count(GREEN) else None

        def screen_back():
            image = client.screenshot()
            return image if image.count(GREEN) and not image.count(BLUE) else None

        for number, (spec, names, result) in enumerate(FORMS, 1):
            line = None
            with self.subTest(form=number, spec=spec):
                self.assertIsNotNone(wait_until(form_shown, 20, 0.1), "the form did not show")
                type_like_a_person(client, names)
                line = client.wait_trace(r"^form %d " % number, 10)
                self.assertEqual(line, "form %d %s" % (number, result))
                self.assertIsNotNone(wait_until(screen_back, 10, 0.1),
                                     "the screen did not come back")
            if line is None:
                break  # a form still waits for a key: the rest cannot show
        client.keys("F10")
        # Every key went to the server as its key line too, in the order typed.
        expected = [key_line(name) for _, names, _ in FORMS for name in names] + [str(DONE)]
        wait_until(lambda: len(server.keys()) >= len(expected), 10)
        self.assertEqual(server.keys(), expected)
        self.assertEqual(self.wait_exit(client), 0)


if __name__ == "__main__":
    main()
