"""End to end: 10,000 command blocks sent as fast as the server can (one is applied per
10 ms receive tick, so this takes about two minutes)."""

import re

from zclient_session import E2ETestCase, full_screen, main

COUNT = 10000


class FloodTest(E2ETestCase):
    def test_every_block_of_a_flood_is_applied_in_order(self):
        # Each block moves the cursor; the rows and columns cycle so that neighbouring
        # blocks differ.
        variants = [[{"crs": [index % 25, index % 80, 1]}] for index in range(97)]
        scenario = {"steps": [{"commands": [full_screen(0x1F)]},
                              {"op": "flood", "count": COUNT, "variants": variants},
                              {"op": "pause", "ms": 500}],
                    "max_time": 280}
        server, client = self.session(scenario, max_time=280)
        self.assertEqual(self.wait_exit(client, 270), 0)
        flood = next(e for e in server.events() if e["event"] == "flood_sent")
        self.assertEqual(flood["blocks"], COUNT)
        commands = client.commands()
        self.assertEqual(len(commands), 2 + COUNT)
        self.assertEqual(commands[2:], [f"Client: {n} CRS" for n in range(2, COUNT + 2)])
        screen = next(e["bytes"] for e in server.events() if e["event"] == "block_sent")
        statistics = self.assert_session_end(client, {-2}, received=screen + flood["bytes"])
        self.assertEqual(int(statistics.group(3)), 1)
        polls = [line for line in client.traces() if re.match(r"^if INetDataReady", line)]
        self.assertGreaterEqual(len(polls), COUNT + 1)


if __name__ == "__main__":
    main()
