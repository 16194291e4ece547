"""End to end: a server that sends nothing for 60 seconds while 300 keys are typed:
every key line arrives, in order; and a server that takes the login and never
replies: the window stays closable."""

import time

from zclient_session import (E2ETestCase, assert_wait_serves_the_window, full_screen, main,
                             wait_until)

KEYS = ("abcdefghijklmnopqrstuvwxyz0123456789" * 9)[:300]


class SilentServerTest(E2ETestCase):
    def test_keys_typed_while_the_server_is_silent_all_arrive_in_order(self):
        scenario = {"steps": [{"commands": [full_screen(0x1F), {"crs": [12, 40, 1]}]},
                              {"op": "hold", "seconds": 60}],
                    "max_time": 100}
        server, client = self.session(scenario, max_time=100)
        self.assertIsNotNone(client.wait_trace(r"^Client:\s+2\s+CRS$"), "session not up")
        # Ten keys every 1.6 seconds: the typing spans 48 of the 60 silent seconds.
        started = time.monotonic()
        for chunk, start in enumerate(range(0, len(KEYS), 10)):
            client.type_text(KEYS[start:start + 10], delay_ms=40)
            time.sleep(max(0.0, started + 1.6 * (chunk + 1) - time.monotonic()))
        self.assertLess(time.monotonic() - started, 55, "typing took longer than the silence")
        self.assertIsNone(client.wait(0), "the session ended during the silence")
        expected = [str(ord(key)) for key in KEYS]
        wait_until(lambda: len(server.keys()) >= len(expected), 20)
        self.assertEqual(server.keys(), expected)
        self.assertEqual(client.commands(), ["Client: 1 SCR 0", "Client: 1 SCR 1",
                                             "Client: 2 CRS"])
        # The server ends the session when its minute of silence is over.
        self.assertEqual(self.wait_exit(client, 40), 0)
        self.assert_session_end(client, {-2})


class NoReplyTest(E2ETestCase):
    def test_close_box_ends_the_client_within_a_second_while_the_reply_is_awaited(self):
        server, client = self.session({"reply": None, "silent_login": 90, "steps": [],
                                       "max_time": 100}, max_time=100)
        self.assertTrue(server.wait_event("no_reply", 20), server.kinds())
        # Keys, Esc among them, only reach the key call-out: no terminal connection
        # exists yet, nothing is sent and the wait goes on.
        assert_wait_serves_the_window(self, client, ("a", "Escape", "F2"), "the wait")
        self.assertTrue(server.wait_event("login_closed_by_client", 10), server.kinds())
        self.assertNotIn("terminal_connected", server.kinds())


if __name__ == "__main__":
    main()
