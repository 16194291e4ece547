"""Self-test of the test terminal server against a tiny client of our own."""

import json
import os
import re
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SERVER_DIR = os.path.join(HERE, "..", "..", "tools", "termserver")
sys.path.insert(0, SERVER_DIR)
sys.path.insert(0, HERE)

import mini_client  # noqa: E402
import scenarios  # noqa: E402
import termserver  # noqa: E402
import wire  # noqa: E402


class WireTest(unittest.TestCase):
    def test_colour_strings(self):
        table = [("W+/B", 0x1F), ("N/W", 0x70), ("GR+/N", 0x0E), ("w+/n", 0x0F),
                 ("W/N*", 0x87), ("BG/R", 0x43), ("W+/r", 0x4F), ("RB/G,W+/B", 0x25),
                 ("/", 0x00)]
        for text, attr in table:
            with self.subTest(text=text):
                self.assertEqual(wire.colour_attr(text), attr)
        with self.assertRaises(wire.WireError):
            wire.colour_attr("X/N")

    def test_region_round_trip(self):
        area = wire.Region(2, 3, 4, 12, " ", "W/B")
        area.box(0, 0, 3, 10, "double", "W+/B").put(1, 1, "Hi ░", "GR+/N")
        top, left, bottom, right, chars, attrs = wire.decode_scr_payload(area.payload())
        self.assertEqual((top, left, bottom, right), (2, 3, 4, 12))
        self.assertEqual(chars[:10], b"\xc9" + b"\xcd" * 8 + b"\xbb")
        self.assertEqual(chars[10:16], b"\xbaHi \xb0 ")
        self.assertEqual(attrs[11:15], bytes([0x0E] * 4))
        self.assertEqual(attrs[15], 0x17)
        self.assertEqual(len(chars), 30)

    def test_damaged_planes_do_not_inflate(self):
        area = wire.Region(0, 0, 0, 9, "x", 0x1E)
        for options, char_ok, attr_ok in [({"damage_attrs": True}, True, False),
                                          ({"damage_chars": True}, False, True),
                                          ({}, True, True)]:
            with self.subTest(options=options):
                planes = wire.decode_scr_payload(area.payload(**options))[4:]
                self.assertEqual(planes[0] is not None, char_ok)
                self.assertEqual(planes[1] is not None, attr_ok)

    def test_payloads_never_hold_markers_early(self):
        # Planes made of the marker texts themselves are the hardest case for the encoder.
        for data in (wire.MARKER * 40, wire.SEPARATOR * 50, b"</SCR>" * 30, os.urandom(2000)):
            payload = wire.scr_payload(0, 0, 0, len(data) - 1, data, data)
            body = payload[:-len(wire.SEPARATOR)]
            self.assertEqual(body.count(wire.SEPARATOR), 1)
            self.assertNotIn(b"</SCR>", payload)
            self.assertNotIn(wire.MARKER, payload)
            self.assertEqual(wire.decode_scr_payload(payload)[4], data)

    def test_block_refuses_a_marker_inside(self):
        with self.assertRaises(wire.WireError):
            wire.block([wire.command("ID", wire.MARKER)])

    def test_login_lines_and_key_lines(self):
        self.assertEqual(wire.login_fields(b"ZEMRA|a|b|c|"), ("a", "b", "c"))
        self.assertEqual(wire.login_fields(b"ZEMRA||||"), ("", "", ""))
        for bad in (b"ZEMRA|a|b|", b"zemra|a|b|c|", b"ZEMRA|a|b|c|d|", b"ZEMRA|a|b|c"):
            self.assertIsNone(wire.login_fields(bad), bad)
        for line, code in [(b"65", 65), (b"-1", -1), (b"0", 0), (b"13", 13)]:
            self.assertEqual(wire.key_code(line), code)
        for bad in (b"065", b"+1", b" 1", b"", b"-", b"1.0"):
            self.assertIsNone(wire.key_code(bad), bad)


class ScenarioTest(unittest.TestCase):
    def test_command_kinds(self):
        table = [({"crs": [5, 10, 1]}, b"<CRS>5;10;1</CRS>"), ({"id": "x"}, b"<ID>x</ID>"),
                 ({"music": "THUD"}, b"<MUSIC>THUD</MUSIC>"),
                 ({"clk_onoff": "TRUE"}, b"<CLK_ONOFF>TRUE</CLK_ONOFF>"),
                 ({"clk_info": "0;72;W+/B"}, b"<CLK_INFO>0;72;W+/B</CLK_INFO>"),
                 ({"blk": "BREAK()"}, b"<BLK>BREAK()</BLK>"),
                 ({"tag": "ODD", "payload": "p"}, b"<ODD>p</ODD>"), ({"raw": "\r\n"}, b"\r\n")]
        for cmd, data in table:
            with self.subTest(cmd=cmd):
                self.assertEqual(scenarios.command_bytes(cmd), data)

    def test_every_builtin_loads(self):
        for name, _ in scenarios.builtin_summaries():
            with self.subTest(name=name):
                self.assertIsInstance(scenarios.load(name)["steps"], list)

    def test_files_json_and_python_literal(self):
        with tempfile.TemporaryDirectory() as folder:
            json_path = os.path.join(folder, "s.json")
            with open(json_path, "w") as handle:
                json.dump({"steps": [{"crs": [1, 2, 3]}]}, handle)
            literal_path = os.path.join(folder, "s.py")
            with open(literal_path, "w") as handle:
                handle.write("[{'op': 'raw', 'data': b'\\x00|'}, {'id': 'x'}]")
            self.assertEqual(scenarios.load(json_path)["steps"][0]["crs"], [1, 2, 3])
            self.assertEqual(scenarios.load(literal_path)["steps"][0]["data"], b"\x00|")
            bad_path = os.path.join(folder, "bad")
            with open(bad_path, "w") as handle:
                handle.write("{'steps': [{'op': 'send', 'commands': [{'nope': 1}]}]}")
            with self.assertRaises(scenarios.ScenarioError):
                scenarios.load(bad_path)

    def test_echo_edits_and_redraws(self):
        echo = scenarios.Echo({"row": 3, "col": 2, "width": 10, "attr": 0x0E, "prompt": "> ",
                               "code_at": [4, 2, 20, 0x07]})
        for code in (72, 105, 33, 8, -1, 1002):
            self.assertIsNone(echo.key(code))
        self.assertEqual(echo.text, "Hi")
        found = mini_client.commands(echo.redraw()[:-len(wire.MARKER)])
        self.assertEqual([tag for tag, _ in found], ["SCR", "SCR", "CRS"])
        line = wire.decode_scr_payload(found[0][1])
        self.assertEqual(line[4], b"> Hi      ")
        self.assertIn(b"Last key code: 1002", wire.decode_scr_payload(found[1][1])[4])
        self.assertEqual(found[2][1], b"3;6;1")
        self.assertEqual(echo.key(13), "Hi")
        self.assertEqual(echo.text, "")


class ServerRun:
    """A Server on free ports in a thread; the result is its exit code."""

    def __init__(self, scenario, max_time=15, **recorder_options):
        self.folder = tempfile.TemporaryDirectory()
        self.keys_path = os.path.join(self.folder.name, "keys.txt")
        self.recorder = termserver.Recorder(self.keys_path, quiet=True, **recorder_options)
        self.server = termserver.Server(scenarios.validate(scenario), 0, 0, self.recorder,
                                        max_time)
        self.port = self.server.bind()[0]
        self.result = None
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()

    def _run(self):
        self.result = self.server.run()

    def finish(self, timeout=20):
        self.thread.join(timeout)
        self.recorder.close()
        return self.result

    def kinds(self):
        return self.recorder.kinds()

    def keys_file(self):
        with open(self.keys_path, encoding="latin-1") as handle:
            return handle.read().splitlines()


class ServerTestCase(unittest.TestCase):
    def start(self, scenario, **options):
        run = ServerRun(scenario, **options)
        self.addCleanup(run.folder.cleanup)
        return run


class SessionTest(ServerTestCase):
    def test_full_session_then_close(self):
        run = self.start({"steps": [{"commands": [{"id": "x"}, {"crs": [5, 10, 1]}]},
                                   {"scr": {"top": 0, "left": 0, "lines": ["AB"]}}]})
        client = mini_client.MiniClient(run.port)
        self.assertRegex(client.reply, rb"^CONNECT;0;\d+$")
        client.connect_terminal()
        self.assertEqual(client.read_block(), b"<ID>x</ID><CRS>5;10;1</CRS>")
        tag, payload = mini_client.commands(client.read_block())[0]
        self.assertEqual(mini_client.decode_scr(payload), (0, 0, 0, 1, b"AB", b"\x07\x07"))
        self.assertIsNone(client.read_block())  # the server closes: end of stream
        client.close()
        self.assertEqual(run.finish(), 0)
        kinds = run.kinds()
        for kind in ("login_line", "login_accepted", "reply", "terminal_connected", "ack",
                     "login_closed", "scenario_played", "close_sent", "client_closed"):
            self.assertIn(kind, kinds)
        self.assertLess(kinds.index("ack"), kinds.index("scenario_played"))
        sent = [e["bytes"] for e in run.recorder.events if e["event"] == "block_sent"]
        self.assertEqual(sent[0], len(b"<ID>x</ID><CRS>5;10;1</CRS>"))

    def test_key_lines_are_recorded_in_order(self):
        run = self.start({"steps": [{"op": "wait_keys", "count": 4, "timeout": 10}]})
        client = mini_client.MiniClient(run.port).connect_terminal()
        for code in (65, -1, 13, 1002):
            client.send_key(code)
        client.terminal.sendall(b"-4")  # a line cut short by the close
        self.assertIsNone(client.read_block())
        client.close()
        self.assertEqual(run.finish(), 0)
        self.assertEqual(run.keys_file(), ["65", "-1", "13", "1002"])
        partial = [e for e in run.recorder.events if e["event"] == "partial_key_line"]
        self.assertEqual(partial[0]["data"], "-4")

    def test_echo_redraws_the_typed_line(self):
        run = self.start({"steps": [{"op": "echo", "row": 1, "col": 0, "width": 8,
                                    "until": 27, "timeout": 10}]})
        client = mini_client.MiniClient(run.port).connect_terminal()
        first = mini_client.commands(client.read_block())
        self.assertEqual(mini_client.decode_scr(first[0][1])[4], b" " * 8)
        client.send_key(79)
        client.send_key(75)
        lines = []
        for _ in range(2):
            lines.append(mini_client.decode_scr(mini_client.commands(client.read_block())[0][1]))
        self.assertEqual(lines[-1][4], b"OK      ")
        client.send_key(27)
        self.assertIsNone(client.read_block())
        client.close()
        self.assertEqual(run.finish(), 0)
        done = [e for e in run.recorder.events if e["event"] == "echo_done"]
        self.assertEqual(done[0]["text"], "OK")

    def test_reset_end(self):
        run = self.start({"steps": [{"id": "a"}], "end": "reset"})
        client = mini_client.MiniClient(run.port).connect_terminal()
        self.assertEqual(client.read_block(), b"<ID>a</ID>")
        with self.assertRaises(ConnectionResetError):
            while client.terminal.recv(100):
                pass
        client.close()
        self.assertEqual(run.finish(), 0)
        self.assertIn("reset_sent", run.kinds())

    def test_cut_block_has_a_gap(self):
        run = self.start({"steps": [{"op": "cut", "commands": [{"id": "0123456789"}], "at": 5,
                                    "gap_ms": 150}, {"id": "next"}]})
        client = mini_client.MiniClient(run.port).connect_terminal()
        self.assertEqual(client.read_block(gap=0.05), ("cut", b"<ID>0"))
        self.assertEqual(client.read_block(gap=0.05), b"123456789</ID>")
        self.assertEqual(client.read_block(gap=0.05), b"<ID>next</ID>")
        client.close()
        self.assertEqual(run.finish(), 0)

    def test_trickle_sends_one_byte_at_a_time(self):
        run = self.start({"steps": [{"op": "trickle", "commands": [{"id": "abc"}],
                                    "gap_ms": 40}, {"id": "next"}]})
        client = mini_client.MiniClient(run.port).connect_terminal()
        whole = b"<ID>abc</ID>" + wire.MARKER
        pieces = [client.read_block(gap=0.02) for _ in range(len(whole) - 1)]
        self.assertEqual(pieces, [("cut", bytes([byte])) for byte in whole[:-1]])
        # The last byte is followed at once by the next block: they read as one.
        self.assertEqual(client.read_block(gap=0.02), b"|<ID>next</ID>")
        client.close()
        self.assertEqual(run.finish(), 0)
        self.assertIn("trickle_sent", run.kinds())

    def test_paced_block_comes_in_its_pieces(self):
        whole = b"<ID>abcdefgh</ID>" + wire.MARKER
        table = [
            # Offsets, one from the end (inside the marker), and the pauses in turn.
            ({"cuts": [2, 9, -3], "gaps_ms": [60, 120]},
             [whole[:2], whole[2:9], whole[9:-3], whole[-3:]]),
            ({"piece": 10, "gaps_ms": [60]}, [whole[:10], whole[10:20], whole[20:]]),
        ]
        for options, pieces in table:
            with self.subTest(options=options):
                run = self.start({"steps": [dict({"op": "paced", "commands": [{"id": "abcdefgh"}]},
                                                 **options), {"id": "next"}]})
                client = mini_client.MiniClient(run.port).connect_terminal()
                got = [client.read_block(gap=0.03) for _ in pieces[:-1]]
                self.assertEqual(got, [("cut", piece) for piece in pieces[:-1]])
                self.assertEqual(client.read_block(gap=0.03), pieces[-1] + b"<ID>next</ID>")
                client.close()
                self.assertEqual(run.finish(), 0)
                self.assertIn({"event": "paced_sent", "bytes": len(whole) - len(wire.MARKER),
                               "pieces": len(pieces)},
                              [{k: v for k, v in e.items() if k != "t"} for e in run.recorder.events])
        for bad in ({"cuts": [5, 3]}, {"cuts": [0]}, {"cuts": [99]}, {"piece": 0},
                    {"cuts": [3], "gaps_ms": []}):
            with self.subTest(bad=bad), self.assertRaises(scenarios.ScenarioError):
                scenarios.validate({"steps": [dict({"op": "paced", "commands": [{"id": "x"}]},
                                                   **bad)]})

    def test_silent_login_holds_the_login_connection(self):
        run = self.start({"reply": None, "silent_login": 0.6, "steps": []})
        started = time.monotonic()
        client = mini_client.MiniClient(run.port)
        self.assertIsNone(client.reply)  # nothing came, then the server closed
        self.assertGreaterEqual(time.monotonic() - started, 0.5)
        client.close()
        self.assertEqual(run.finish(), 0)
        self.assertEqual(run.kinds()[-2:], ["login_held", "exit"])

    def test_refused_terminal_port(self):
        run = self.start({"terminal": "refuse", "steps": []})
        client = mini_client.MiniClient(run.port)
        with self.assertRaises(ConnectionRefusedError):
            client.connect_terminal()
        client.close()
        self.assertEqual(run.finish(), 0)
        self.assertIn("login_closed_by_client", run.kinds())
        self.assertNotIn("terminal_connected", run.kinds())

    def test_flood_sends_every_block(self):
        run = self.start({"steps": [{"op": "flood", "count": 300, "size": 6144}]})
        client = mini_client.MiniClient(run.port).connect_terminal()
        sizes = []
        while (body := client.read_block()) is not None:
            sizes.append(len(body) + len(wire.MARKER))
        client.close()
        self.assertEqual(run.finish(), 0)
        self.assertEqual(sizes, [6144] * 300)

    def test_wrong_reply_and_quiet_end(self):
        run = self.start(scenarios.load("wrong_reply"))
        client = mini_client.MiniClient(run.port)
        self.assertRegex(client.reply, rb"^connect;0;\d+$")
        client.login.close()
        self.assertEqual(run.finish(), 0)
        self.assertIn("quiet_end", run.kinds())
        self.assertNotIn("terminal_connected", run.kinds())

    def test_login_checks(self):
        table = [(b"ZEMRA|a|b|", None, 1), (b"ZEMRA|a|b|c|", "ZEMRA|x|b|c|", 1),
                 (b"ZEMRA|x|b|c|", "ZEMRA|x|b|c|", 0)]
        for line, expected, result in table:
            with self.subTest(line=line, expected=expected):
                run = self.start({"steps": [], "expect_login": expected})
                client = mini_client.MiniClient(run.port, login_line=line)
                if result == 0:
                    client.connect_terminal()
                    self.assertIsNone(client.read_block())
                else:
                    self.assertIsNone(client.reply)  # closed without a reply line
                client.close()
                self.assertEqual(run.finish(), result)

    def test_no_acknowledgement(self):
        run = self.start({"steps": [{"id": "never"}]})
        client = mini_client.MiniClient(run.port).connect_terminal(acknowledge=False)
        client.close()
        self.assertEqual(run.finish(), 1)
        self.assertIn("no_ack", run.kinds())

    def test_time_limit_without_a_client(self):
        started = time.monotonic()
        run = self.start({"steps": []}, max_time=0.5)
        self.assertEqual(run.finish(), 3)
        self.assertLess(time.monotonic() - started, 5)

    def test_client_that_goes_away_cuts_the_scenario_short(self):
        run = self.start({"steps": [{"op": "hold", "seconds": 10}, {"id": "late"}]})
        client = mini_client.MiniClient(run.port).connect_terminal()
        client.close()
        self.assertEqual(run.finish(), 0)
        self.assertIn("client_closed", run.kinds())


class CommandLineTest(ServerTestCase):
    def run_cli(self, *args, timeout=30):
        return subprocess.run([sys.executable, os.path.join(SERVER_DIR, "termserver.py"),
                               *args], capture_output=True, text=True, timeout=timeout)

    def test_list_and_bad_scenario(self):
        listed = self.run_cli("--list")
        self.assertEqual(listed.returncode, 0)
        self.assertIn("demo", listed.stdout)
        self.assertEqual(self.run_cli("--scenario", "no-such-thing").returncode, 2)

    def test_keys_to_file_and_stdout(self):
        with tempfile.TemporaryDirectory() as folder:
            ready = os.path.join(folder, "ready.json")
            keys = os.path.join(folder, "keys.txt")
            events = os.path.join(folder, "events.jsonl")
            process = subprocess.Popen(
                [sys.executable, os.path.join(SERVER_DIR, "termserver.py"), "--port", "0",
                 "--scenario", "keys", "--set", "until=-9", "--ready-file", ready,
                 "--keys-file", keys, "--keys-stdout", "--events-file", events,
                 "--max-time", "20"], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                text=True)
            try:
                self.assertTrue(mini_client.wait_for(lambda: os.path.exists(ready)))
                with open(ready) as handle:
                    ports = json.load(handle)
                client = mini_client.MiniClient(ports["login_port"]).connect_terminal()
                self.assertIn(b"<CRS>12;40;1</CRS>", client.read_block())
                for code in (97, -1, -9):
                    client.send_key(code)
                self.assertIsNone(client.read_block())
                client.close()
                stdout, _ = process.communicate(timeout=20)
            finally:
                if process.poll() is None:
                    process.kill()
                    process.communicate()
            self.assertEqual(process.returncode, 0)
            self.assertEqual(stdout.splitlines(), ["97", "-1", "-9"])
            with open(keys) as handle:
                self.assertEqual(handle.read().splitlines(), ["97", "-1", "-9"])
            with open(events) as handle:
                kinds = [json.loads(line)["event"] for line in handle]
            self.assertEqual(kinds[0], "listening")
            self.assertEqual(kinds[-1], "exit")

    def test_demo_shows_the_port_it_listens_on(self):
        # "--port 0" leaves the port to the system: the "Session" box shows that one,
        # and port=... shows another.
        for options, shown in (([], None), (["--set", "port=7777"], "7777")):
            with self.subTest(options=options), tempfile.TemporaryDirectory() as folder:
                ready = os.path.join(folder, "ready.json")
                process = subprocess.Popen(
                    [sys.executable, os.path.join(SERVER_DIR, "termserver.py"), "--port", "0",
                     "--scenario", "demo", *options, "--ready-file", ready, "--max-time",
                     "20", "--quiet"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                try:
                    self.assertTrue(mini_client.wait_for(lambda: os.path.exists(ready)))
                    with open(ready) as handle:
                        port = json.load(handle)["login_port"]
                    client = mini_client.MiniClient(port).connect_terminal()
                    screen = b""
                    for _ in range(7):  # the demo's regions, one block each
                        for tag, payload in mini_client.commands(client.read_block()):
                            if tag == "SCR":
                                screen += mini_client.decode_scr(payload)[4]
                    client.close()
                finally:
                    process.kill()
                    process.wait()
                field = re.search(rb"\xb3 Port +(\d+) +\xb3", screen)
                self.assertIsNotNone(field)
                self.assertEqual(field.group(1).decode(), shown or str(port))
                self.assertNotEqual(port, 2011)

    def test_listens_on_loopback_only(self):
        run = self.start({"steps": []}, max_time=2)
        address = run.server._login_listener.getsockname()[0]
        self.assertEqual(address, "127.0.0.1")
        with socket.create_connection(("127.0.0.1", run.port), timeout=5) as sock:
            sock.sendall(b"bad\r\n")
            self.assertEqual(sock.recv(10), b"")
        self.assertEqual(run.finish(), 1)


if __name__ == "__main__":
    unittest.main()
