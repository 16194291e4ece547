"""End to end: a BLK command opens the field-entry form, typed keys fill it, and the
result reaches a trace line."""

from zclient_session import PALETTE, E2ETestCase, full_screen, main, wait_until

DONE = -9  # F10 ends the scenario
GREEN = PALETTE[2]  # the server's screen
CYAN = PALETTE[3]  # background of a field that is not being edited (W+/BG)

FORM = "Name,C,8,0,,5,30,,ab^Age,N,3,0,,7,30,,0"
# The key-drain timer 5002 reads one waiting key at each of its ticks, so it can take
# a typed key before the form reads it (the key has gone to the server as a key line
# either way). The code block stops that timer while its form runs, so that every key
# typed reaches the form.
BLOCK = ('WVT_KILLTIMER(5002), OUTPUTDEBUGSTRING("form " + GETFORM("%s")), '
         'WVT_SETTIMER(5002, 1)' % FORM)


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


if __name__ == "__main__":
    main()
