"""End to end, faults in the command stream: connections that end inside a block, blocks
trickled or sent in pieces with pauses, damaged planes, regions of impossible geometry,
a 1 MiB code block and a code block that raises an error. Each case is its own session;
after the fault either the next block applies and the session goes on, or it ends as
specified."""

from zclient_session import (PALETTE, E2ETestCase, Grid, answer_alert, full_screen, main,
                             wait_alert, wait_until, wire)
import scenarios  # on the path through zclient_session

DONE = -9  # F10 ends the scenarios that wait for it
BLUE, GREEN, RED = PALETTE[1], PALETTE[2], PALETTE[4]
SCREEN = full_screen(0x10)  # blue everywhere
NEXT = {"crs": [5, 10, 1]}  # the block after a fault: traced as "Client: n CRS"


def scr(top, left, bottom, right, chars, attrs):
    """An SCR command with the header as given and the planes' bytes as given."""
    return {"tag": "SCR", "payload": wire.scr_payload(top, left, bottom, right, chars, attrs)}


class BlockFaultTest(E2ETestCase):
    def sent(self, server):
        return sum(e["bytes"] for e in server.events() if e["event"] == "block_sent")

    def region_then_next(self, command):
        """A session of the blue screen, then one block of the region command and NEXT;
        waits until NEXT applied. Returns the client; F10 ends the session."""
        scenario = {"steps": [{"commands": [SCREEN]}, {"commands": [command, NEXT]},
                              {"op": "wait_key", "code": DONE, "timeout": 30}],
                    "max_time": 50}
        client = self.session(scenario)[1]
        self.assertIsNotNone(client.wait_trace(r"^Client:\s+3\s+CRS$"), client.commands())
        self.assertEqual(client.commands(), ["Client: 1 SCR 0", "Client: 1 SCR 1",
                                             "Client: 2 SCR 0", "Client: 2 SCR 1",
                                             "Client: 3 CRS"])
        return client

    def showing(self, client, colour):
        """The first screenshot that shows the colour, or None after 10 seconds."""
        return wait_until(lambda: (lambda shot: shot if shot.count(colour) else None)(
            client.screenshot()), 10, 0.3)

    def test_connection_ends_inside_a_block(self):
        cut = wire.block([wire.command("CRS", b"3;3;1")])
        for end, codes in (("close", {-2}), ("reset", {-2, 10054})):
            with self.subTest(end=end):
                scenario = {"steps": [{"commands": [SCREEN]}, {"op": "pause", "ms": 300},
                                      {"op": "raw", "data": cut[:9]}, {"op": "pause", "ms": 100}],
                            "end": end}
                server, client = self.session(scenario)
                self.assertEqual(self.wait_exit(client), 0)
                self.assertEqual(client.commands(), ["Client: 1 SCR 0", "Client: 1 SCR 1"])
                self.assert_session_end(client, codes, received=self.sent(server))

    def test_block_trickled_with_gaps_applies_whole_and_the_next_too(self):
        scenario = {"steps": [{"commands": [SCREEN]}, {"op": "pause", "ms": 300},
                              # About 1.5 s of bytes, 15 ms between each two.
                              {"op": "trickle", "commands": [{"crs": [3, 3, 1]},
                                                             {"id": "padding " * 8}],
                               "gap_ms": 15},
                              {"op": "pause", "ms": 300}, {"commands": [NEXT]},
                              {"op": "pause", "ms": 500}]}
        server, client = self.session(scenario)
        self.assertEqual(self.wait_exit(client), 0)
        self.assertIn("trickle_sent", server.kinds())
        self.assertEqual(client.commands(), ["Client: 1 SCR 0", "Client: 1 SCR 1",
                                             "Client: 2 CRS", "Client: 3 CRS"])
        trickled = next(e["bytes"] for e in server.events() if e["event"] == "trickle_sent")
        self.assert_session_end(client, {-2}, received=self.sent(server) + trickled)

    def test_blocks_in_pieces_with_pauses_apply_whole_and_the_screen_is_exact(self):
        # Each block paints one row in a colour of its own and comes in pieces: cut
        # inside a tag, inside the compressed planes, inside the end marker and before
        # its last byte, in full segments with a short tail held back for a round trip
        # (as a sender's stack does with Nagle's rule), and in short pieces throughout.
        colours = {0x40: PALETTE[4], 0x20: PALETTE[2], 0x30: PALETTE[3], 0x50: PALETTE[5],
                   0x60: PALETTE[6], 0x70: PALETTE[7]}
        rows = dict(zip(colours, (2, 4, 7, 9, 11, 13)))

        def paced(attr, pieces, gaps, extra=()):
            step = {"op": "paced", "gaps_ms": gaps,
                    "commands": [{"scr": {"top": rows[attr], "left": 0, "bottom": rows[attr],
                                          "right": 39, "attr": attr}}, *extra]}
            data = scenarios.block_bytes(step)
            step["cuts"] = pieces(data)
            return step

        def in_planes(data):
            first = data.index(wire.SEPARATOR) + len(wire.SEPARATOR)
            return [first + 3, data.rindex(wire.SEPARATOR) - 2]

        def segments(data):
            return list(range(1448, len(data), 1448))

        steps = [
            paced(0x40, lambda data: [2], [15]),  # "<S" | "CR>..."
            paced(0x20, in_planes, [50, 15]),
            paced(0x30, lambda data: [len(data) - 4, len(data) - 1], [300, 15]),
            paced(0x50, segments, [0, 40], [{"id": "n" * 4000}]),  # two full segments, a tail
            paced(0x60, lambda data: list(range(7, len(data), 7)), [15]),
            paced(0x70, lambda data: [1, len(data) // 2], [50, 300]),
        ]
        self.assertEqual(len(steps[3]["cuts"]), 2)
        scenario = {"steps": [{"commands": [SCREEN]}, {"op": "pause", "ms": 300}, *steps,
                              {"commands": [NEXT]},
                              {"op": "wait_key", "code": DONE, "timeout": 30}],
                    "max_time": 50}
        server, client = self.session(scenario)
        self.assertIsNotNone(client.wait_trace(r"^Client:\s+8\s+CRS$"), client.commands())
        self.assertEqual(client.commands(),
                         [f"Client: {n} SCR {half}" for n in range(1, 8) for half in (0, 1)] +
                         ["Client: 8 CRS"])
        image = client.settled_screenshot()
        self.assertIsNotNone(image)
        grid = Grid.fit(image, [BLUE, *colours.values()])
        for attr, colour in colours.items():
            row = rows[attr]
            self.assertEqual(image.bbox([colour]), grid.cells(row, 0, row, 39), hex(attr))
            left, top, right, bottom = grid.cells(row, 0, row, 39)
            self.assertEqual(image.count(colour), (right - left + 1) * (bottom - top + 1))
        client.keys("F10")
        self.assertEqual(self.wait_exit(client), 0)
        paced_bytes = sum(e["bytes"] for e in server.events() if e["event"] == "paced_sent")
        self.assertEqual(sum(1 for e in server.events() if e["event"] == "paced_sent"), 6)
        self.assert_session_end(client, {-2}, received=self.sent(server) + paced_bytes)

    def test_damaged_planes(self):
        # A red region of "X" on rows 2 to 4: with its attribute plane damaged every cell
        # takes attribute 32 (black on green); with its character plane damaged the
        # region is not drawn whole. Either way the next command applies.
        region = {"top": 2, "left": 0, "bottom": 4, "right": 9, "fill": "X", "attr": 0x4F}
        for damage, colour in (("damage_attrs", GREEN), ("damage_chars", None),
                               ("both", None)):
            with self.subTest(damage=damage):
                options = ({"damage_attrs": True, "damage_chars": True} if damage == "both"
                           else {damage: True})
                client = self.region_then_next({"scr": dict(region, **options)})
                if colour:
                    image = self.showing(client, GREEN)
                    self.assertIsNotNone(image, "attribute 32 not shown")
                    grid = Grid.fit(image, [BLUE, GREEN, PALETTE[0]])
                    self.assertGreater(image.count(GREEN, grid.cells(2, 0, 4, 9)), 0)
                    self.assertEqual(image.count(RED), 0)
                client.keys("F10")
                self.assertEqual(self.wait_exit(client), 0)

    def test_regions_of_impossible_geometry(self):
        red = b"\x4f"
        table = [
            # 100000 x 100000 cells claimed, 50 cells of planes given.
            ("huge", scr(0, 0, 99999, 99999, b"A" * 50, red * 50), None),
            # Bottom above top and right left of left: the restore swaps the pairs; the
            # planes hold the (positive) cell count of the header, less than needed.
            ("reversed", scr(20, 70, 2, 5, b"B" * 1088, red * 1088), None),
            # Partly beyond the bottom right: clamped to rows 20-24, columns 60-79.
            ("beyond", scr(20, 60, 40, 120, b"C" * 21 * 61, red * 21 * 61), (22, 70)),
            # Negative corner: clamped to row 0, column 0.
            ("negative", scr(-5, -5, 3, 3, b"D" * 81, red * 81), (1, 1)),
        ]
        for name, command, red_cell in table:
            with self.subTest(region=name):
                client = self.region_then_next(command)
                if red_cell:
                    image = self.showing(client, RED)
                    self.assertIsNotNone(image, "the clamped region did not show")
                    grid = Grid.fit(image, [BLUE, RED, PALETTE[15]])
                    self.assertGreater(image.count(RED, grid.cells(*red_cell, *red_cell)), 0)
                    self.assertEqual(image.count(RED, grid.cells(12, 30, 12, 30)), 0)
                client.keys("F10")
                self.assertEqual(self.wait_exit(client), 0)

    def test_one_mebibyte_code_block(self):
        filler = 1 << 20
        body = 'WVT_SETTITLE("big block " + LTRIM(STR(LEN("' + "A" * filler + '"))))'
        scenario = {"steps": [{"commands": [SCREEN]}, {"commands": [{"blk": body}, NEXT]},
                              {"op": "wait_key", "code": DONE, "timeout": 60}],
                    "max_time": 90}
        server, client = self.session(scenario, max_time=90)
        self.assertIsNotNone(client.wait_trace(r"^Client:\s+3\s+CRS$", timeout=60),
                             client.commands())
        self.assertEqual(client.commands(), ["Client: 1 SCR 0", "Client: 1 SCR 1",
                                             "Client: 2 BLK", "Client: 3 CRS"])
        self.assertEqual(wait_until(lambda: client.title() == f"big block {filler}", 10), True,
                         client.title())
        client.keys("F10")
        self.assertEqual(self.wait_exit(client), 0)
        self.assertGreater(self.sent(server), filler)
        self.assert_session_end(client, {-2}, received=self.sent(server))

    def test_code_block_error_answered_by_the_user(self):
        # A variable that does not exist: the alert offers "Quit" and "Retry". Retry
        # evaluates again and meets the same error; Quit ends the program with 1.
        scenario = {"steps": [{"commands": [SCREEN]},
                              {"commands": [{"blk": "WVT_SETTITLE(NOSUCHVARIABLE)"}, NEXT]},
                              {"op": "hold", "seconds": 40}],
                    "max_time": 60}
        server, client = self.session(scenario)
        self.assertIsNotNone(wait_alert(client, BLUE), "no alert box")
        for _ in range(3):
            client.keys("r")
        self.assertIsNone(client.wait(1), "Retry must bring the question back")
        self.assertIsNotNone(wait_alert(client, BLUE), "no alert box after Retry")
        self.assertEqual(answer_alert(client), 1)
        self.assertIn("Variable does not exist", client.stderr())
        self.assertEqual(client.commands(), ["Client: 1 SCR 0", "Client: 1 SCR 1"])


if __name__ == "__main__":
    main()
