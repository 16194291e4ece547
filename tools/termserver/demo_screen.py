"""The demo scenario: a coloured application screen built from several regions.

Title bar and menu bar, a desktop, a menu box drawn with double lines, a table box with
single lines and junctions, a colour chart, an input box whose line the server redraws
with every typed key, and a status line; the clock at the right of the title bar and the
cursor at the end of the input line. Esc ends the demo (the server closes the session).
"""

import wire

TITLE_ATTR = "W+/B"
MENU_BAR_ATTR = "N/W"
HOT_KEY_ATTR = "R/W"
DESKTOP_ATTR = "BG/B"
MENU_ATTR = "W+/B"
MENU_ITEM_ATTR = "W/B"
MENU_SELECTED_ATTR = "N/BG"
TABLE_ATTR = "N/W"
TABLE_HEAD_ATTR = "R/W"
INPUT_BOX_ATTR = "W+/N"
INPUT_LINE_ATTR = "GR+/N"
STATUS_ATTR = "N/BG"
CLOCK_INFO = "0;72;GR+/B"

# Input line where typed keys are echoed, and the label that shows the last key code.
INPUT_ROW, INPUT_COL, INPUT_WIDTH = 18, 4, 72
CODE_ROW, CODE_COL, CODE_WIDTH = 19, 4, 40
ESC = 27


def title_bar():
    bar = wire.Region(0, 0, 1, 79, " ", TITLE_ATTR)
    bar.put(0, 1, "Zemra Demo Terminal", TITLE_ATTR)
    bar.put(0, 66, "Time:", TITLE_ATTR)
    bar.paint(1, 0, 80, MENU_BAR_ATTR)
    column = 2
    for name in ("File", "Edit", "View", "Session", "Help"):
        bar.put(1, column, name, MENU_BAR_ATTR)
        bar.paint(1, column, 1, HOT_KEY_ATTR)
        column += len(name) + 4
    return bar


def desktop():
    return wire.Region(2, 0, 23, 79, "░", DESKTOP_ATTR)


def menu_box():
    box = wire.Region(3, 2, 14, 29, " ", MENU_ITEM_ATTR)
    box.box(0, 0, 12, 28, "double", MENU_ATTR)
    box.put(0, 9, " Main Menu ", MENU_ATTR)
    items = ["1  Customers", "2  Orders", "3  Inventory", "4  Reports", "5  Settings",
             "0  Exit"]
    for index, item in enumerate(items):
        row = 2 + index if index < 5 else 9  # "Exit" stands apart near the bottom
        attr = MENU_SELECTED_ATTR if index == 1 else MENU_ITEM_ATTR
        box.put(row, 2, f" {item:<22} ", attr)
    box.put(8, 0, "╟" + "─" * 26 + "╢", MENU_ATTR)
    return box


def table_box(server, port):
    box = wire.Region(3, 32, 14, 77, " ", TABLE_ATTR)
    box.box(0, 0, 12, 46, "single", TABLE_ATTR)
    box.put(0, 2, " Session ", TABLE_HEAD_ATTR)
    box.put(1, 2, f"Server   {server}", TABLE_ATTR)
    box.put(2, 2, f"Port     {port}", TABLE_ATTR)
    box.put(3, 0, "├" + "─" * 12 + "┬" + "─" * 31 + "┤", TABLE_ATTR)
    box.put(4, 2, "Command", TABLE_HEAD_ATTR)
    box.put(4, 13, "│", TABLE_ATTR)
    box.put(4, 15, "What it does here", TABLE_HEAD_ATTR)
    box.put(5, 0, "├" + "─" * 12 + "┼" + "─" * 31 + "┤", TABLE_ATTR)
    rows = [("SCR", "these boxes, one region each"), ("CRS", "cursor on the input line"),
            ("CLK_INFO", "clock place and colour"), ("CLK_ONOFF", "clock switched on"),
            ("keys", "echoed back below")]
    for index, (name, effect) in enumerate(rows):
        box.put(6 + index, 2, name, TABLE_ATTR)
        box.put(6 + index, 13, "│", TABLE_ATTR)
        box.put(6 + index, 15, effect, TABLE_ATTR)
    box.put(11, 13, "┴", TABLE_ATTR)
    return box


def input_box():
    box = wire.Region(16, 2, 20, 77, " ", INPUT_BOX_ATTR)
    box.box(0, 0, 5, 76, "single", INPUT_BOX_ATTR)
    box.put(0, 2, " Type here - Enter clears the line, Esc ends the demo ", INPUT_BOX_ATTR)
    box.paint(INPUT_ROW - 16, INPUT_COL - 2, INPUT_WIDTH, INPUT_LINE_ATTR)
    return box


def colour_chart():
    chart = wire.Region(22, 8, 22, 71, " ", DESKTOP_ATTR)
    for colour in range(16):
        attr = (colour << 4) | (0x0F if colour < 8 else 0x00)
        chart.put(0, colour * 4, f" {colour:X}  ", attr)
    return chart


def status_line():
    line = wire.Region(24, 0, 24, 79, " ", STATUS_ATTR)
    line.put(0, 1, "F2 shows a negative key code │ Enter new line │ Esc quit │ "
             "served by termserver", STATUS_ATTR)
    return line


def scenario(seconds, server="127.0.0.1", port="2011"):
    """Demo scenario: the screen, the clock and the cursor, then echo keys until Esc."""
    regions = [title_bar(), status_line(), desktop(), menu_box(), table_box(server, port),
               input_box(), colour_chart()]
    steps = [{"commands": [{"raw": area.command()}]} for area in regions]
    steps.append({"commands": [{"clk_info": CLOCK_INFO}, {"clk_onoff": "TRUE"},
                               {"crs": [INPUT_ROW, INPUT_COL + 2, 1]}]})
    steps.append({"op": "echo", "row": INPUT_ROW, "col": INPUT_COL, "width": INPUT_WIDTH,
                  "attr": INPUT_LINE_ATTR, "prompt": "> ", "until": ESC, "timeout": seconds,
                  "code_at": [CODE_ROW, CODE_COL, CODE_WIDTH, INPUT_BOX_ATTR]})
    return {"steps": steps, "end": "close", "max_time": seconds + 60}
