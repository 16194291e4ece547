"""End to end: screen regions as they appear in the window, checked by screenshot pixels."""

import re

from zclient_session import PALETTE, E2ETestCase, full_screen, Grid, main

DONE = -9  # F10 ends the scenarios below
BLUE, RED, GREEN, WHITE = PALETTE[1], PALETTE[4], PALETTE[2], PALETTE[15]


def region(top, left, bottom, right, attr, **extra):
    layout = {"top": top, "left": left, "bottom": bottom, "right": right, "attr": attr}
    layout.update(extra)
    return {"scr": layout}


class ScreenTest(E2ETestCase):
    def play(self, steps, screens):
        """Plays a blue full screen and the steps; returns (server, client, image) once the
        SCR command numbered screens is restored and the window shows it."""
        scenario = {"steps": [{"commands": [full_screen(0x10)]}, *steps,
                              {"op": "wait_key", "code": DONE, "timeout": 40}],
                    "max_time": 60}
        server, client = self.session(scenario)
        pattern = rf"^Client:\s+{screens}\s+SCR\s+1$"
        self.assertIsNotNone(client.wait_trace(pattern), f"SCR {screens} not applied")
        image = client.settled_screenshot()  # the window repaints after the restore
        self.assertIsNotNone(image)
        return server, client, image

    def finish(self, client):
        client.keys("F10")
        self.assertEqual(self.wait_exit(client), 0)
        return client.traces()

    def assertCells(self, image, grid, cells, colour):
        """The pixels of the colour are exactly the pixel box of the cell rectangle."""
        self.assertEqual(image.bbox([colour]), grid.cells(*cells), f"{colour} at {cells}")
        left, top, right, bottom = grid.cells(*cells)
        self.assertEqual(image.count(colour), (right - left + 1) * (bottom - top + 1))

    def test_regions_land_on_their_cells(self):
        server, client, image = self.play(
            [{"commands": [region(5, 10, 9, 29, 0x40), region(20, 70, 24, 79, 0x20)]}], 3)
        grid = Grid.fit(image, [BLUE, RED, GREEN])
        self.assertEqual(grid.cell_width, int(grid.cell_width), "whole pixels per cell")
        self.assertEqual(grid.cell_height, int(grid.cell_height))
        self.assertCells(image, grid, (5, 10, 9, 29), RED)
        self.assertCells(image, grid, (20, 70, 24, 79), GREEN)
        self.finish(client)

    def test_cut_block_applies_whole_and_next_block_too(self):
        cut = {"op": "cut", "commands": [region(2, 0, 2, 9, 0x40)], "at": 12, "gap_ms": 300}
        server, client, image = self.play([cut, {"commands": [region(4, 0, 4, 9, 0x20)]}], 3)
        grid = Grid.fit(image, [BLUE, RED, GREEN])
        self.assertCells(image, grid, (2, 0, 2, 9), RED)
        self.assertCells(image, grid, (4, 0, 4, 9), GREEN)
        traces = self.finish(client)
        screens = [line for line in traces if re.match(r"^Client:\s+\d+\s+SCR\s+0$", line)]
        self.assertEqual(len(screens), 3)
        # Every byte of the cut block is counted once, with the block.
        statistics = re.search(r"Bytes:\s+(\d+)\s+Screens:\s+(\d+)$", traces[-1])
        events = server.events()
        applied = sum(e["bytes"] for e in events if e["event"] == "block_sent")
        cut = next(e for e in events if e["event"] == "cut_sent")
        self.assertEqual(int(statistics.group(1)), applied + cut["bytes"])
        self.assertEqual(int(statistics.group(2)), 3)

    def test_damaged_attribute_plane_shows_attribute_32(self):
        # Attribute 32 is black on green; the characters are blanks, so the cells are green.
        server, client, image = self.play(
            [{"commands": [region(3, 5, 6, 24, 0x4E, damage_attrs=True)]}], 2)
        self.assertIsNone(image.bbox([RED]), "the damaged plane's own colours must not show")
        self.assertCells(image, Grid.fit(image, [BLUE, GREEN]), (3, 5, 6, 24), GREEN)
        self.finish(client)

    def test_box_drawing_bytes_draw_lines(self):
        # Code page 437 on the OEM font: 0xC4 is a horizontal line through the whole
        # cell, 0xB3 a vertical one (the ANSI set would show accented letters instead).
        lines = region(10, 20, 11, 29, 0x1F, put=[[0, 0, "─" * 10], [1, 0, "│" * 10]])
        server, client, image = self.play([{"commands": [lines]}], 2)
        grid = Grid.fit(image, [BLUE])  # white is also in the caption
        for col in range(20, 30):
            left, top, right, bottom = grid.cells(10, col, 10, col)
            full_rows = [y for y in range(top, bottom + 1)
                         if all(image.pixel(x, y) == WHITE for x in range(left, right + 1))]
            self.assertTrue(full_rows, f"no line across cell (10, {col})")
            left, top, right, bottom = grid.cells(11, col, 11, col)
            full_columns = [x for x in range(left, right + 1)
                            if all(image.pixel(x, y) == WHITE for y in range(top, bottom + 1))]
            self.assertTrue(full_columns, f"no line down cell (11, {col})")
        self.finish(client)


if __name__ == "__main__":
    main()
