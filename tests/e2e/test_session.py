"""End to end: a whole session, its ends, and the failures before it starts."""

import socket

from zclient_session import (PALETTE, SESSION_END, STATISTICS, E2ETestCase, centred_columns,
                             full_screen, main, wait_rows_inked)


def free_port():
    """A loopback port where nothing listens (bound and released at once)."""
    with socket.socket() as sock:
        sock.bind(("127.0.0.1", 0))
        return sock.getsockname()[1]


class SessionTest(E2ETestCase):
    def test_full_session_from_login_line_to_statistics(self):
        scenario = {"steps": [{"commands": [full_screen(0x1F, [[0, 0, "Full session"]]),
                                            {"id": "ignored"}, {"crs": [5, 10, 1]}]},
                              {"commands": [{"clk_info": "0;72;W+/B"},
                                            {"clk_onoff": "TRUE"}]},
                              {"op": "pause", "ms": 700}]}
        server, client = self.session(scenario, application=("C:\\apps\\x.exe", "-p 1", "C:\\"))
        self.assertEqual(self.wait_exit(client), 0)
        events = server.events()
        login = next(e for e in events if e["event"] == "login_line")
        self.assertEqual(login["line"], "ZEMRA|C:\\apps\\x.exe|-p 1|C:\\|")
        kinds = server.kinds()
        for kind in ("reply", "terminal_connected", "ack", "login_closed", "close_sent"):
            self.assertIn(kind, kinds)
        traces = client.traces()
        self.assertEqual(client.commands(),
                         ["Client: 1 SCR 0", "Client: 1 SCR 1", "Client: 2 CRS",
                          "Client: 3 CLK_INFO", "Client: 4 CLK_ONOFF"])
        polls = [line for line in traces if line.startswith("if INetDataReady( commSocket,100 )")]
        self.assertGreaterEqual(len(polls), 2)
        self.assertRegex(polls[0], r"^if INetDataReady\( commSocket,100 \) >= 0\s+1\s+0$")
        end = [SESSION_END.match(line) for line in traces]
        end_index = next(i for i, match in enumerate(end) if match)
        self.assertEqual(int(end[end_index].group(1)), -2)
        statistics = STATISTICS.match(traces[end_index + 1])
        self.assertIsNotNone(statistics, traces[end_index + 1:])
        sent = sum(e["bytes"] for e in events if e["event"] == "block_sent")
        self.assertEqual(int(statistics.group(2)), sent)
        self.assertEqual(int(statistics.group(3)), 1)
        self.assertGreater(float(statistics.group(1)), 0.5)
        self.assertEqual(traces[-1], traces[end_index + 1], "statistics come last")

    def test_session_ends_on_close_and_on_reset(self):
        # Under Wine a reset reaches a receive call as 10054 only while that call is
        # blocked; the client always waits in select first, after which Wine's recv
        # gives 0, so the session ends with -2 there (10054 on Windows).
        for end, codes in (("close", {-2}), ("reset", {-2, 10054})):
            with self.subTest(end=end):
                scenario = {"steps": [{"commands": [full_screen(0x07)]},
                                      {"op": "pause", "ms": 500}], "end": end}
                server, client = self.session(scenario)
                self.assertEqual(self.wait_exit(client), 0)
                line = client.wait_trace(SESSION_END.pattern, timeout=5)
                self.assertIsNotNone(line)
                self.assertIn(int(SESSION_END.match(line).group(1)), codes)
                self.assertIn("reset_sent" if end == "reset" else "close_sent", server.kinds())
                self.assertRegex(client.traces()[-1], STATISTICS)

    def test_closing_the_window_cancels_the_program(self):
        # The close box of the caption that Wine draws itself: WM_CLOSE. The program is
        # cancelled once the window procedure has returned: the call stack goes to the
        # error output and the exit code is the error level, 0.
        scenario = {"steps": [{"commands": [full_screen(0x07)]},
                              {"op": "pause", "ms": 20000}]}
        server, client = self.session(scenario)
        self.assertTrue(server.wait_event("terminal_connected", 20))
        client.click_close_box()
        self.assertEqual(self.wait_exit(client, 15), 0)
        # One report, innermost first: where the close arrived (the message dispatch of
        # the session loop or a call-out inside it), down to the entry procedure; every
        # line between is a call level.
        level = r"\S+ \(\d+\)(?: in \S+)?\r*\n"
        self.assertRegex(client.stderr(), r"^\r*\nCancelled at: (?:" + level + r")*"
                                          r"TRMSERVESERVER \(\d+\) in ZCLIENT\r*\n"
                                          r"MAIN \(\d+\) in ZCLIENT\r*\n$")
        self.assertEqual([line for line in client.traces() if "ServeServer" in line], [],
                         "the session loop did not end by itself")

    def test_reply_that_opens_no_session_ends_quietly(self):
        for reply in ("connect;0;{port}", "CONNECT ;0;{port}", "CONNECT", "NOPE;0;{port}"):
            with self.subTest(reply=reply):
                server, client = self.session({"reply": reply, "steps": []}, max_time=30)
                self.assertEqual(self.wait_exit(client), 0)
                self.assertTrue(server.wait_event("quiet_end", 10), server.kinds())
                self.assertNotIn("terminal_connected", server.kinds())
                self.assertEqual([line for line in client.traces() if "ServeServer" in line],
                                 [])


class UnreachableServerTest(E2ETestCase):
    def test_failure_screen_on_rows_17_and_18(self):
        port = free_port()
        client = self.run_client(["127.0.0.1", str(port), "app"])
        row_17 = "Can't connect with 127.0.0.1 : Connection failed"
        row_18 = "Press a key to terminate the program..."
        # Rows 0 and 24 of the start screen are red: they fit the grid to the client area.
        shown = wait_rows_inked(client, PALETTE[15], [PALETTE[4]], (17, 18))
        self.assertIsNotNone(shown, "failure screen not shown")
        rows = shown[1]
        for row, text in ((17, row_17), (18, row_18)):
            self.assertEqual(rows[row], centred_columns(text), f"row {row}")
        self.assertIsNone(client.wait(1), "the failure screen waits for a key")
        client.keys("space")
        self.assertEqual(self.wait_exit(client, 10), 0)


if __name__ == "__main__":
    main()
