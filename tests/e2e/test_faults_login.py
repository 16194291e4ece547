"""End to end, faults before the session: a login reply that never comes, and a reply
with only one field after "CONNECT". (A refused login port and replies of the wrong
form are in test_session.py; a terminal port that keeps refusing is in
test_fault_terminal_refused.py.)"""

from zclient_session import PALETTE, E2ETestCase, answer_alert, main, wait_alert


class LoginFaultTest(E2ETestCase):
    def test_reply_never_sent_waits_then_ends_quietly_when_the_server_closes(self):
        server, client = self.session({"reply": None, "silent_login": 6, "steps": []})
        self.assertTrue(server.wait_event("no_reply", 20), server.kinds())
        # The client waits for its reply without a limit: still there while the server
        # holds the connection open, and not a line traced.
        self.assertIsNone(client.wait(3), "the client gave up while the login was open")
        self.assertTrue(server.wait_event("login_held", 10), server.kinds())
        self.assertEqual(self.wait_exit(client, 15), 0)
        self.assertEqual(client.traces(), [])
        self.assertNotIn("terminal_connected", server.kinds())

    def test_reply_with_one_field_is_a_bound_error_that_quits(self):
        # "CONNECT;<port>": the terminal port would be the second field, which is missing.
        server, client = self.session({"reply": "CONNECT;{port}", "steps": []})
        # The start screen is black with red rows 0 and 24; the alert draws red and bright
        # white between them.
        self.assertIsNotNone(wait_alert(client, PALETTE[4]), "no alert box")
        self.assertIsNone(client.wait(1), "the alert waits for its answer")
        self.assertEqual(answer_alert(client), 1)
        self.assertIn("Bound error", client.stderr())
        self.assertEqual(client.traces(), [])
        self.assertNotIn("terminal_connected", server.kinds())


if __name__ == "__main__":
    main()
