"""End to end: where the connection parameters come from, seen in the login line."""

import os
import shutil
import socket

from zclient_session import (PALETTE, client_exe, centred_columns, E2ETestCase, main,
                             wait_rows_inked, wait_until)


class ConfigurationTest(E2ETestCase):
    def client_in_folder(self, ini_files, args):
        """zclient.exe copied into a folder of its own with the given .ini files."""
        folder = self.serve_folder()
        exe = os.path.join(folder, "zclient.exe")
        shutil.copy(client_exe(), exe)
        for name, text in ini_files.items():
            with open(os.path.join(folder, name), "wb") as handle:
                handle.write(text.encode("utf-8" if text.startswith("\ufeff") else "latin-1"))
        return self.run_client(args, exe=exe)

    def serve_folder(self):
        folder = os.path.join(self._servers[-1].folder.path, "program")
        os.makedirs(folder)
        return folder

    def login_line(self, server):
        self.assertTrue(server.wait_event("login_line", 30), server.kinds())
        return next(e["line"] for e in server.events() if e["event"] == "login_line")

    def test_command_line_and_configuration_files(self):
        # (files beside the program, command line, expected login line); {port} is the
        # server's login port.
        table = [
            ({}, ["127.0.0.1", "{port}", "C:\\a.exe"], "ZEMRA|C:\\a.exe|||"),
            ({}, ["127.0.0.1", "{port}", "C:\\a.exe", "-x", "D:\\"], "ZEMRA|C:\\a.exe|-x|D:\\|"),
            ({"zclient.ini": "serverip=127.0.0.1\r\nserverport={port}\r\napplication=A\r\n"
                             "parameters=P\r\ninitdirectory=I\r\n"}, [], "ZEMRA|A|P|I|"),
            ({"zclient.ini": "# comment\r\n  ServerIP = 127.0.0.1 # here\r\nSERVERPORT={port}\r\n"
                             "application=C:\\x=y.exe\r\nparameters=\r\nparameters=second\r\n"},
             [], "ZEMRA|C:\\x=y.exe|second||"),
            ({"other.ini": "serverip=127.0.0.1\r\nserverport={port}\r\napplication=O\r\n"},
             ["other.ini"], "ZEMRA|O|||"),
            # Line feeds alone, as editors outside Windows write them, and Notepad's
            # UTF-8 byte-order mark.
            ({"zclient.ini": "serverip=127.0.0.1\nserverport={port}\napplication=L\n"}, [],
             "ZEMRA|L|||"),
            ({"zclient.ini": "\ufeffserverip=127.0.0.1\r\nserverport={port}\r\napplication=B\r\n"},
             [], "ZEMRA|B|||"),
            # A whole path, to a file in another folder ({elsewhere}: its Windows path).
            ({"../elsewhere/site.ini": "serverip=127.0.0.1\r\nserverport={port}\r\napplication=W\r\n"},
             ["{elsewhere}\\site.ini"], "ZEMRA|W|||"),
        ]
        for files, args, expected in table:
            with self.subTest(files=files, args=args):
                server = self.serve({"steps": []}, max_time=60)
                port = str(server.port)
                elsewhere = os.path.join(server.folder.path, "elsewhere")
                os.makedirs(elsewhere)
                windows_path = "Z:" + elsewhere.replace("/", "\\")
                files = {name: text.replace("{port}", port) for name, text in files.items()}
                client = self.client_in_folder(files, [arg.replace("{port}", port)
                                                       .replace("{elsewhere}", windows_path)
                                                       for arg in args])
                if files:
                    # The "File found: " alert waits for Ok before the login.
                    self.assertFalse(server.wait_event("login_connected", 3))
                    client.keys("Return")
                self.assertEqual(self.login_line(server), expected)
                self.assertEqual(self.wait_exit(client), 0)
                client.stop()
                server.stop()

    def test_port_beyond_sixteen_bits_fails_on_the_failure_screen_and_connects_nowhere(self):
        # 99999 cut to 16 bits is 34463: a listener there must see no connect.
        with socket.socket() as cut_port:
            cut_port.bind(("127.0.0.1", 99999 & 0xFFFF))
            cut_port.listen(4)
            cut_port.setblocking(False)
            ini = "serverip=127.0.0.1\r\nserverport=99999\r\napplication=A\r\n"
            for source, files, args in (("command line", {}, ["127.0.0.1", "99999", "app"]),
                                        ("file", {"zclient.ini": ini}, [])):
                with self.subTest(source=source):
                    self.serve({"steps": []}, max_time=60)  # only for its folder
                    client = self.client_in_folder(files, args)
                    if files:
                        client.keys("Return")  # the "File found: " alert
                    # The system's text for a bad address, with its LF as one more cell.
                    row_17 = "Can't connect with 127.0.0.1 : Unknown error\n"
                    shown = wait_rows_inked(client, PALETTE[15], [PALETTE[4]], (17, 18))
                    self.assertIsNotNone(shown, "failure screen not shown")
                    self.assertEqual(shown[1][17], centred_columns(row_17))
                    with self.assertRaises(BlockingIOError, msg="the cut port was reached"):
                        cut_port.accept()
                    client.keys("space")
                    self.assertEqual(self.wait_exit(client, 10), 0)


if __name__ == "__main__":
    main()
