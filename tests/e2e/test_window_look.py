"""End to end: the window as a user sees it, checked by screenshot pixels.

The box-drawing characters must draw as lines that join from cell to cell (in a font
without the OEM character set they come out as accented letters), and the caption's
buttons must draw as Wine's button pictures (without its Marlett font they show as the
letters "r", "0" and "1").
"""

from zclient_session import PALETTE, E2ETestCase, Grid, full_screen, main

DONE = -9  # F10 ends the session
BLUE, WHITE = PALETTE[1], PALETTE[15]
LINE_ROW, LINE_LEFT, LINE_RIGHT = 10, 10, 49  # a row of horizontal lines (0xC4)
BAR_COL, BAR_TOP, BAR_BOTTOM = 60, 5, 19  # a column of vertical lines (0xB3)


def dark(pixel):
    return sum(pixel) < 200


class WindowLookTest(E2ETestCase):
    def shown(self):
        """A settled screenshot of the window with the lines drawn, and its cell grid."""
        puts = [[LINE_ROW, LINE_LEFT, "─" * (LINE_RIGHT - LINE_LEFT + 1), 0x1F]]
        puts += [[row, BAR_COL, "│", 0x1F] for row in range(BAR_TOP, BAR_BOTTOM + 1)]
        scenario = {"steps": [{"commands": [full_screen(0x17, puts)]},
                              {"op": "wait_key", "code": DONE, "timeout": 40}],
                    "max_time": 60}
        server, client = self.session(scenario)
        self.assertIsNotNone(client.wait_trace(r"^Client:\s+1\s+SCR\s+1$"), "screen not applied")
        image = client.settled_screenshot()
        self.assertIsNotNone(image)
        grid = Grid.fit(image, [BLUE])
        return client, image, grid

    def finish(self, client):
        client.keys("F10")
        self.assertEqual(self.wait_exit(client), 0)

    def test_box_characters_draw_as_joined_lines(self):
        client, image, grid = self.shown()
        # Some pixel row of the horizontal run is white from its first pixel to its last,
        # and some pixel column of the vertical run from top to bottom.
        left, top, right, bottom = grid.cells(LINE_ROW, LINE_LEFT, LINE_ROW, LINE_RIGHT)
        rows = [y for y in range(top, bottom + 1)
                if all(image.pixel(x, y) == WHITE for x in range(left, right + 1))]
        self.assertTrue(rows, "no unbroken horizontal line across the cells")
        left, top, right, bottom = grid.cells(BAR_TOP, BAR_COL, BAR_BOTTOM, BAR_COL)
        columns = [x for x in range(left, right + 1)
                   if all(image.pixel(x, y) == WHITE for y in range(top, bottom + 1))]
        self.assertTrue(columns, "no unbroken vertical line down the cells")
        self.finish(client)

    def test_caption_buttons_draw_as_pictures(self):
        client, image, grid = self.shown()
        self.assertEqual(button_faults(image, grid.top), [])
        self.finish(client)


FACE = (245, 245, 245)  # the button face of Wine's default colours


def button_faults(image, client_top):
    """What is wrong with the caption's minimise, maximise and close pictures."""
    buttons = caption_buttons(image, client_top)
    if len(buttons) != 3:
        return [f"{len(buttons)} caption buttons, not minimise, maximise and close"]
    faults = []
    minimise, maximise, close = (glyph(image, button) for button in buttons)
    if not (minimise and maximise and close):
        return ["a caption button without a picture"]
    # Minimise: a short bar at the bottom (the letter "0" is an oval).
    width, height = size(minimise)
    if width < 5 or height > 3:
        faults.append(f"minimise is {width} x {height}, not a bar")
    # Maximise: a window outline, closed on all four sides (the letter "1" is not).
    left, top, right, bottom = bounds(maximise)
    outline = {(x, y) for x in range(left, right + 1) for y in (top, bottom)}
    outline |= {(x, y) for y in range(top, bottom + 1) for x in (left, right)}
    if right - left < 6 or not outline <= maximise:
        faults.append("maximise is not a closed outline")
    # Close: a cross, the same mirrored left to right (the letter "r" is not).
    left, top, right, bottom = bounds(close)
    mirrored = {(left + right - x, y) for x, y in close}
    if right - left < 5 or len(close & mirrored) < 0.9 * len(close):
        faults.append("close is not a cross")
    return faults


def caption_buttons(image, client_top):
    """(left, top, right, bottom) of each caption button, left to right: the runs of
    columns, in the caption's right end, that hold button-face pixels in the caption's
    rows (the frame, in the same colour, fills whole columns)."""
    probe = image.width - 100  # left of the buttons, in the caption's colour
    rows = [y for y in range(client_top) if image.pixel(probe, y) != FACE
            and not dark(image.pixel(probe, y)) and image.pixel(probe, y) != (255, 255, 255)]
    columns = [x for x in range(probe, image.width)
               if 0 < sum(image.pixel(x, y) == FACE for y in rows) < len(rows)]
    runs = []
    for x in columns:
        if runs and runs[-1][-1] == x - 1:
            runs[-1].append(x)
        else:
            runs.append([x])
    boxes = []
    for run in runs:
        if len(run) < 8:
            continue  # a frame line, partly in the face colour
        ys = [y for y in rows for x in run if image.pixel(x, y) == FACE]
        boxes.append((run[0], min(ys), run[-1], max(ys)))
    return boxes


def glyph(image, box):
    """The pixels of a button's picture: those inside its face in neither the face
    colour nor white (a greyed picture, such as that of a maximise box the window does
    not have, is grey with a white shadow)."""
    left, top, right, bottom = box
    return {(x, y) for x in range(left, right + 1) for y in range(top, bottom + 1)
            if image.pixel(x, y) not in (FACE, (255, 255, 255))}


def bounds(pixels):
    xs, ys = [x for x, _ in pixels], [y for _, y in pixels]
    return min(xs), min(ys), max(xs), max(ys)


def size(pixels):
    left, top, right, bottom = bounds(pixels)
    return right - left + 1, bottom - top + 1


if __name__ == "__main__":
    main()
