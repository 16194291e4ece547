"""End to end: BLK commands, a BREAK inside one, and one that does not compile."""

import re
import time

from zclient_session import (PALETTE, E2ETestCase, answer_alert, full_screen, main, wait_alert,
                             wait_until)

DONE = -9  # F10 ends the scenario of the BREAK test
BLUE, GREEN = PALETTE[1], PALETTE[2]


class CodeBlockTest(E2ETestCase):
    def test_break_ends_the_block_quietly_and_the_next_command_applies(self):
        green = {"scr": {"top": 2, "left": 0, "bottom": 2, "right": 9, "attr": 0x20}}
        scenario = {"steps": [{"commands": [full_screen(0x10)]},
                              {"commands": [{"blk": "BREAK()"}, green, {"crs": [1, 1, 1]}]},
                              {"op": "wait_key", "code": DONE, "timeout": 40}],
                    "max_time": 60}
        server, client = self.session(scenario)
        self.assertIsNotNone(client.wait_trace(r"^Client:\s+4\s+CRS$"), "block not applied")
        self.assertEqual(client.commands(),
                         ["Client: 1 SCR 0", "Client: 1 SCR 1", "Client: 2 BLK",
                          "Client: 3 SCR 0", "Client: 3 SCR 1", "Client: 4 CRS"])
        image = wait_until(lambda: (lambda shot: shot if shot.bbox([GREEN]) else None)(
            client.screenshot()), 10, 0.3)
        self.assertIsNotNone(image, "the SCR after the BREAK did not show")
        client.keys("F10")
        self.assertEqual(self.wait_exit(client), 0)

    def test_block_that_does_not_compile_shows_the_quit_alert(self):
        scenario = {"steps": [{"commands": [full_screen(0x10)]},
                              {"commands": [{"blk": "1 +* )"}, {"crs": [1, 1, 1]}]},
                              {"op": "hold", "seconds": 40}],
                    "max_time": 60}
        server, client = self.session(scenario)
        self.assertIsNotNone(client.wait_trace(r"^Client:\s+1\s+SCR\s+1$"))
        self.assertIsNotNone(wait_alert(client, BLUE), "no alert box")
        # The key-drain timer also reads keys while the alert waits, so a key press may
        # be taken by it instead of the alert: each choice is pressed more than once.
        # "D" would take a "Default" choice (the evaluation would go on and the BLK trace
        # line follow); the alert must stay.
        for _ in range(3):
            client.keys("d")
            time.sleep(0.3)
        self.assertIsNone(client.wait(1), "the alert offers no Default")
        self.assertEqual(answer_alert(client), 1)
        traces = client.traces()
        self.assertFalse(any(re.match(r"^Client:\s+\d+\s+(BLK|CRS)$", line) for line in traces))
        self.assertIn("Syntax error", client.stderr())


if __name__ == "__main__":
    main()
