"""End to end: a BLK command opens a modal dialog built from a template, and the user ends it."""

import re

import zemra_e2e
from zclient_session import E2ETestCase, full_screen, main, wait_until

DONE = -9  # F10 ends the scenario

# A dialog over 8 rows and 40 columns of the console, with an OK button (the default
# button, id 1) and a Cancel button (id 2); its result goes into the console's title.
DIALOG = ('WVT_ADDDLGITEM(WVT_ADDDLGITEM('
          'WVT_MAKEDLGTEMPLATE(4, 10, 8, 40, , "Zemra e2e dialog"), '
          '5, 2, 1, 10, , 1, 128, 0x50010001, "OK"), '
          '5, 14, 1, 10, , 2, 128, , "Cancel")')
BLOCK = 'WVT_SETTITLE("Zemra dialog result " + LTRIM(STR(WVT_DIALOGBOX(' + DIALOG + '))))'


class DialogTest(E2ETestCase):
    def test_block_runs_a_modal_dialog_until_the_user_ends_it(self):
        scenario = {"steps": [{"commands": [full_screen(0x1F)]},
                              {"commands": [{"blk": BLOCK}, {"crs": [1, 1, 1]}]},
                              {"op": "wait_key", "code": DONE, "timeout": 40}],
                    "max_time": 60}
        server, client = self.session(scenario)
        dialog = zemra_e2e.find_window("Zemra e2e dialog", timeout=20)
        # The block is still running inside the dialog: the command after it waits.
        self.assertIsNone(client.wait_trace(r"^Client:\s+\d+\s+BLK$", timeout=1))
        # A key pressed while the dialog is still taking the focus can go astray:
        # press again until the result shows.
        result = None
        for _ in range(10):
            dialog.focus()
            dialog.key("Return")
            try:
                result = zemra_e2e.find_window("Zemra dialog result 1", timeout=2)
                break
            except TimeoutError:
                pass
        self.assertIsNotNone(result, "the dialog did not end with OK")
        self.assertIsNotNone(client.wait_trace(r"^Client:\s+\d+\s+CRS$"), "the CRS never came")
        traces = [re.sub(r"\s+", " ", line) for line in client.traces()
                  if line.startswith("Client:")]
        self.assertEqual([t.split(" ")[2] for t in traces], ["SCR", "SCR", "BLK", "CRS"])
        client.keys("F10")
        wait_until(lambda: str(DONE) in server.keys(), 10)
        self.assertEqual(self.wait_exit(client), 0)


if __name__ == "__main__":
    main()
