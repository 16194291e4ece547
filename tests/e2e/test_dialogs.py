"""End to end: a BLK command opens a modal dialog built from a template, and the user ends it."""

import re

import zemra_e2e
from zclient_session import (PALETTE, E2ETestCase, answer_alert, full_screen, main, wait_alert,
                             wait_until)

DONE = -9  # F10 ends the scenario

# A dialog over 8 rows and 40 columns of the console, with an OK button (the default
# button, id 1) and a Cancel button (id 2); its result goes into the console's title.
DIALOG = ('WVT_ADDDLGITEM(WVT_ADDDLGITEM('
          'WVT_MAKEDLGTEMPLATE(4, 10, 8, 40, , "Zemra e2e dialog"), '
          '5, 2, 1, 10, , 1, 128, 0x50010001, "OK"), '
          '5, 14, 1, 10, , 2, 128, , "Cancel")')
BLOCK = 'WVT_SETTITLE("Zemra dialog result " + LTRIM(STR(WVT_DIALOGBOX(' + DIALOG + '))))'
# A callback that fails on every message it is given.
FAILING = '{|h, m, w, l| NOSUCHVAR_X + 1}'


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

    def test_a_callback_failing_on_every_message_waits_for_the_persons_answer(self):
        # The first error's question stays up while the mouse moves over the dialog (a
        # message for the callback each time) and over the console; Quit ends the
        # program with 1 and the error on the error output.
        openers = {"modeless": "WVT_CREATEDIALOG(" + DIALOG + ", .T., " + FAILING + ")",
                   "modal": "WVT_DIALOGBOX(" + DIALOG + ", " + FAILING + ")"}
        for kind, opener in openers.items():
            with self.subTest(kind):
                scenario = {"steps": [{"commands": [full_screen(0x1F)]},
                                      {"commands": [{"blk": opener}, {"crs": [1, 1, 1]}]},
                                      {"op": "hold", "seconds": 40}],
                            "max_time": 60}
                server, client = self.session(scenario)
                self.assertIsNotNone(wait_alert(client, PALETTE[1]), "no alert box")
                over = [client.window()]
                if kind == "modeless":
                    over.append(zemra_e2e.find_window("Zemra e2e dialog", timeout=20))
                for window in over:
                    for x, y in ((20, 20), (40, 30), (60, 40), (30, 50)):
                        window.mouse_move(x, y)
                self.assertIsNone(client.wait(2), "the client ended under the question")
                self.assertIsNotNone(wait_alert(client, PALETTE[1]), "the question went away")
                self.assertEqual(answer_alert(client, "q"), 1)
                self.assertIn("Variable does not exist", client.stderr())


if __name__ == "__main__":
    main()
