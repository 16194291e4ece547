"""End to end: a terminal port that refuses every connect for the whole minute of
retries ends on the failure screen (about 65 seconds); the close box ends the client
during the retries."""

import time

from zclient_session import (PALETTE, E2ETestCase, assert_wait_serves_the_window, centred_columns,
                             main, wait_rows_inked)


class TerminalRefusedTest(E2ETestCase):
    def test_retries_for_sixty_seconds_then_the_failure_screen(self):
        server, client = self.session({"terminal": "refuse", "steps": [], "max_time": 110},
                                      max_time=110)
        self.assertTrue(server.wait_event("reply", 20), server.kinds())
        replied = time.monotonic()
        # The login connection is closed just before the failure screen shows.
        self.assertTrue(server.wait_event("login_closed_by_client", 90), server.kinds())
        self.assertGreaterEqual(time.monotonic() - replied, 59)
        row_17 = "Can't connect with 127.0.0.1: Connection failed"
        row_18 = "Press a key to terminate the program"
        shown = wait_rows_inked(client, PALETTE[15], [PALETTE[4]], (17, 18))
        self.assertIsNotNone(shown, "failure screen not shown")
        for row, text in ((17, row_17), (18, row_18)):
            self.assertEqual(shown[1][row], centred_columns(text), f"row {row}")
        self.assertIsNone(client.wait(1), "the failure screen waits for a key")
        client.keys("space")
        self.assertEqual(self.wait_exit(client, 10), 0)
        self.assertEqual(client.traces(), [])  # no session: no end trace line
        self.assertNotIn("ack", server.kinds())

    def test_close_box_ends_the_client_within_a_second_during_the_retries(self):
        server, client = self.session({"terminal": "refuse", "steps": [], "max_time": 110},
                                      max_time=110)
        self.assertTrue(server.wait_event("reply", 20), server.kinds())
        # A key's line goes to the failed attempt, whose send fails at once: the
        # retries go on.
        assert_wait_serves_the_window(self, client, ("a", "Escape"), "the retries")
        self.assertNotIn("ack", server.kinds())


if __name__ == "__main__":
    main()
