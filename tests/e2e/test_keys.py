"""End to end: key presses become key lines on the terminal connection."""

from zclient_session import E2ETestCase, full_screen, main, wait_until

DONE = -9  # F10 ends the scenarios below


class KeyLineTest(E2ETestCase):
    def start(self):
        scenario = {"steps": [{"commands": [full_screen(0x1F, [[0, 0, "Keys"]]),
                                            {"crs": [12, 40, 1]}]},
                              {"op": "wait_key", "code": DONE, "timeout": 40}],
                    "max_time": 60}
        server, client = self.session(scenario)
        self.assertIsNotNone(client.wait_trace(r"^Client:\s+2\s+CRS$"), "session not up")
        return server, client

    def test_typed_keys_and_their_codes(self):
        server, client = self.start()
        # (xdotool key, key line): characters, control keys, function keys with and
        # without modifiers, navigation keys.
        table = [("a", "97"), ("shift+a", "65"), ("Return", "13"), ("BackSpace", "8"),
                 ("Tab", "9"), ("shift+Tab", "271"), ("Escape", "27"), ("F1", "28"),
                 ("F2", "-1"), ("shift+F1", "-10"), ("ctrl+F12", "-45"), ("alt+F4", "-33"),
                 ("Home", "1"), ("Up", "5"), ("Page_Down", "3"), ("Delete", "7"),
                 ("ctrl+a", "1"), ("alt+a", "286"), ("ctrl+Return", "10")]
        for name, _ in table:
            client.keys(name)
        client.keys("F10")
        expected = [line for _, line in table] + [str(DONE)]
        wait_until(lambda: len(server.keys()) >= len(expected), 10)
        self.assertEqual(server.keys(), expected)
        self.assertEqual(self.wait_exit(client), 0)

    def test_mouse_sends_nothing(self):
        server, client = self.start()
        client.keys("b")
        client.click(100, 100)
        client.click(200, 150, button=3)
        client.click(120, 120, button=4)  # wheel
        client.keys("c", "F10")
        wait_until(lambda: len(server.keys()) >= 3, 10)
        self.assertEqual(server.keys(), ["98", "99", str(DONE)])
        self.assertEqual(self.wait_exit(client), 0)


if __name__ == "__main__":
    main()
